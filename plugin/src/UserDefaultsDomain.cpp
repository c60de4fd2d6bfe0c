/*
 * Loads one named JSON object from the XDG config folder when constructed, keeps it in memory,
 * lets set change it there, and writes it back only when synchronize is called. A rejected name
 * leaves file_ empty, so nothing is read and synchronize answers false.
 */
#include "UserDefaultsDomain.h"

#include <fstream>
#include <sstream>

#include "core/AtomicFile.h"
#include "core/BoundedJson.h"
#include "core/XdgPaths.h"

UserDefaultsDomain::UserDefaultsDomain(std::string name) {
    // Rejects names such as "", ".hidden" or "a/b", so the file always stays directly inside the
    // config folder.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return;
    file_ = xdgBaseFolder("XDG_CONFIG_HOME", ".config") / (name + ".json");
    std::ifstream in(file_, std::ios::binary);
    // A missing file leaves an empty object, and synchronize can still create the file later.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json parsed = ParseBoundedJson(text.str());
    // Any parse result that is not an object is ignored, so values_ is always an object.
    if (parsed.is_object()) values_ = std::move(parsed);
}

const nlohmann::json* UserDefaultsDomain::value(const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &*it;
}

std::optional<std::string> UserDefaultsDomain::string(const std::string& key) const {
    const nlohmann::json* v = value(key);
    if (!v || !v->is_string()) return std::nullopt;
    // A value of another type, such as the number 3, gives nullopt.
    return v->get<std::string>();
}

void UserDefaultsDomain::set(const std::string& key, nlohmann::json value) {
    values_[key] = std::move(value);
}

bool UserDefaultsDomain::synchronize() const {
    if (file_.empty()) return false;
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made shows up as a failed write.
    std::filesystem::create_directories(file_.parent_path(), ec);
    // The replace handler turns invalid UTF-8 in strings into replacement characters instead of
    // letting dump throw.
    return writeFileAtomically(file_,
                               values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}
