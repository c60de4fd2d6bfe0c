#include "app/DesktopUrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopUrlOpener::openUrl(std::string_view url) {
    const QUrl link(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())), QUrl::StrictMode);
    // A web link only: never a local program or a custom scheme handler.
    if (!link.isValid() ||
        (link.scheme() != QLatin1String("https") && link.scheme() != QLatin1String("http")))
        return false;
    return QDesktopServices::openUrl(link);
}

bool DesktopUrlOpener::openFile(const std::filesystem::path& file) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}
