#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SystemLog;

// One status message of the video-relay client: a JSON object whose members carry the names of
// the fields. Only presence and callStatus are used.
class IvesMessage {
public:
    // The values of a message that could not be read.
    IvesMessage();

    // Reads one message. Text that is not a JSON object gives the defaults and writes
    // "Error during deserialization of IVES JSON..." to `log` (when given); otherwise each field
    // takes its member, and a missing member or one of the wrong type leaves the field empty.
    static IvesMessage initWithJSONString(std::string_view text, SystemLog* log);

    const std::optional<std::string>& connectionID() const { return connectionID_; }
    const std::optional<std::string>& connectionName() const { return connectionName_; }
    const std::optional<std::vector<std::string>>& presenceValues() const { return presenceValues_; }
    const std::optional<std::vector<std::string>>& callStatusValues() const { return callStatusValues_; }
    const std::optional<std::string>& presence() const { return presence_; }
    const std::optional<std::string>& callStatus() const { return callStatus_; }

private:
    std::optional<std::string> connectionID_;
    std::optional<std::string> connectionName_;
    std::optional<std::vector<std::string>> presenceValues_;
    std::optional<std::vector<std::string>> callStatusValues_;
    std::optional<std::string> presence_;
    std::optional<std::string> callStatus_;
};
