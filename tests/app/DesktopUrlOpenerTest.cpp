// Only web links reach the desktop: a local file, a program or a custom scheme handler given as a
// link is refused before anything is started.
#include <gtest/gtest.h>

#include <string_view>

#include "app/DesktopUrlOpener.h"

namespace {

TEST(DesktopUrlOpener, RefusesWhatIsNotAWebLink) {
    DesktopUrlOpener opener;
    for (std::string_view url :
         {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ssh://host.example/", ""})
        EXPECT_FALSE(opener.openUrl(url)) << url;
}

}  // namespace
