/*
 * Looks up the page factory once per process in a shared library in the private plug-in folder,
 * then builds each page through it.
 */
#include "app/CjabPageModule.h"

#include <QLibrary>
#include <filesystem>

#include "core/DebugLog.h"
#include "core/PluginFolder.h"

namespace {

constexpr const char* kModuleName = "libsignalcast_jabberpage.so";

}  // namespace

CjabPageHost* CreateCjabPageFromModule(QObject* parent, const CjabPageHost::Callbacks& callbacks) {
    // The function-local static runs its initializer only on the first call. A lookup that fails
    // is kept as null, so later calls return null at once without trying again; the failure is
    // logged only that first time.
    static CreateCjabPageHostFn create = []() -> CreateCjabPageHostFn {
        const std::filesystem::path path = privatePluginFolder() / kModuleName;
        QLibrary module(QString::fromStdString(path.string()));
        auto fn = reinterpret_cast<CreateCjabPageHostFn>(module.resolve(kCreateCjabPageHostSymbol));
        if (!fn)
            sharedDebugLog().WriteToLogFile("CjabPageModule: " + path.string() + ": " +
                                            module.errorString().toStdString());
        return fn;
    }();
    return create ? create(parent, &callbacks) : nullptr;
}
