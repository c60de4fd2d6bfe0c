#include "core/SignInWebData.h"

#include "core/ProcessWide.h"

namespace {
class NoSignInWebData final : public SignInWebData {
public:
    void clearSignInWebData() override {}
};
}  // namespace

std::shared_ptr<SignInWebData> SignInWebData::createShared() { return std::make_shared<NoSignInWebData>(); }

SignInWebData& sharedSignInWebData() { return ProcessWide<SignInWebData>::get(); }
