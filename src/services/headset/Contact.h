/*
 * Holds a contact's id and wide texts for the SDK and copies every text it is given, so each
 * pointer a getter returns points into this object and stays valid until that field is set again
 * or the contact is destroyed.
 */
#pragma once
#include <string>

#include "services/headset/CordelSdk.h"

namespace Tessaro {

// The contact record the console hands to the SDK. A null text stores the empty text.
class Contact final : public IContact {
public:
    const wchar_t* getName() override { return name_.c_str(); }
    void setName(const wchar_t* value) override { assign(name_, value); }
    const wchar_t* getFriendlyName() override { return friendlyName_.c_str(); }
    void setFriendlyName(const wchar_t* value) override { assign(friendlyName_, value); }
    std::int32_t getID() override { return id_; }
    void setID(std::int32_t id) override { id_ = id; }
    const wchar_t* getSipUri() override { return sipUri_.c_str(); }
    void setSipUri(const wchar_t* value) override { assign(sipUri_, value); }
    const wchar_t* getPhone() override { return phone_.c_str(); }
    void setPhone(const wchar_t* value) override { assign(phone_, value); }
    const wchar_t* getEmail() override { return email_.c_str(); }
    void setEmail(const wchar_t* value) override { assign(email_, value); }
    const wchar_t* getWorkPhone() override { return workPhone_.c_str(); }
    void setWorkPhone(const wchar_t* value) override { assign(workPhone_, value); }
    const wchar_t* getMobilePhone() override { return mobilePhone_.c_str(); }
    void setMobilePhone(const wchar_t* value) override { assign(mobilePhone_, value); }
    const wchar_t* getHomePhone() override { return homePhone_.c_str(); }
    void setHomePhone(const wchar_t* value) override { assign(homePhone_, value); }

private:
    // A null value is stored as the empty text, so every getter returns a terminated, non-null
    // text.
    static void assign(std::wstring& field, const wchar_t* value) { field = value ? value : L""; }

    std::int32_t id_ = 0;
    std::wstring name_, friendlyName_, sipUri_, email_, phone_, workPhone_, mobilePhone_, homePhone_;
};

}  // namespace Tessaro
