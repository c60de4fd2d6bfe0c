/*
 * Supplies the fallback opener for when the composition root installs none: it opens nothing and
 * answers false to every call.
 */
#include "core/UrlOpener.h"

#include "core/ProcessWide.h"

namespace {
class NoUrlOpener final : public UrlOpener {
public:
    bool openUrl(std::string_view) override { return false; }
    bool openFile(const std::filesystem::path&) override { return false; }
};
}  // namespace

std::shared_ptr<UrlOpener> UrlOpener::createShared() { return std::make_shared<NoUrlOpener>(); }

UrlOpener& sharedUrlOpener() { return ProcessWide<UrlOpener>::get(); }
