#include "app/CjabPageModule.h"

#include <QLibrary>
#include <filesystem>

#include "core/DebugLog.h"

namespace {

constexpr const char* kModuleName = "libsignalcast_jabberpage.so";

// <exe dir>/../lib/signalcast, in the build tree as when installed.
std::filesystem::path PrivateModuleFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().parent_path() / "lib" / "signalcast";
}

}  // namespace

CjabPageHost* CreateCjabPageFromModule(QObject* parent, const CjabPageHost::Callbacks& callbacks) {
    static CreateCjabPageHostFn create = []() -> CreateCjabPageHostFn {
        const std::filesystem::path path = PrivateModuleFolder() / kModuleName;
        QLibrary module(QString::fromStdString(path.string()));
        auto fn = reinterpret_cast<CreateCjabPageHostFn>(module.resolve(kCreateCjabPageHostSymbol));
        if (!fn)
            sharedDebugLog().WriteToLogFile("CjabPageModule: " + path.string() + ": " +
                                            module.errorString().toStdString());
        return fn;
    }();
    return create ? create(parent, &callbacks) : nullptr;
}
