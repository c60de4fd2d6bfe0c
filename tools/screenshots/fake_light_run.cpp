// Runs a command beside one fake hidraw light (a mini light of the maker's range), for taking
// screenshots of the real program by hand. Start it under umockdev-wrapper; the command inherits
// the preload and the testbed, so a signalcast it starts finds the light.
//   umockdev-wrapper fake-light-run COMMAND [ARG...]
#include <spawn.h>
#include <sys/wait.h>
#include <umockdev.h>

#include <cstdio>
#include <string>

#include "lightcontrol/DeviceTypeCode.h"
#include "support/umockdev/FakeHidrawNode.h"

extern char** environ;

namespace {
// Vendor page 0xFF00, usage 1, an 8-byte output report (synthetic).
constexpr const char* kLightDescriptor = "0600FF0901A10115002600FF7508950809029102C0";
constexpr std::uint16_t kProduct = 0x000A;

std::string Hex(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: umockdev-wrapper fake-light-run COMMAND [ARG...]\n", stderr);
        return 2;
    }
    UMockdevTestbed* testbed = umockdev_testbed_new();
    const std::string hid = "/devices/usb1/0003:" + Hex(kMakerVendorId) + ":" + Hex(kProduct) + ".0001";
    const std::string record = "P: " + hid + "/hidraw/hidraw0\nN: hidraw0\nE: DEVNAME=/dev/hidraw0\n" +
                               "E: SUBSYSTEM=hidraw\nA: dev=247:0\n\nP: " + hid +
                               "\nE: SUBSYSTEM=hid\nE: HID_ID=0003:0000" + Hex(kMakerVendorId) + ":0000" +
                               Hex(kProduct) + "\nH: report_descriptor=" + kLightDescriptor +
                               "\n\nP: /devices/usb1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
        std::fprintf(stderr, "fake-light-run: %s (run it under umockdev-wrapper)\n", error->message);
        return 1;
    }
    UMockdevIoctlBase* base = umockdev_ioctl_base_new();
    FakeHidrawNode node;
    node.attach(base);
    if (!umockdev_testbed_attach_ioctl(testbed, "/dev/hidraw0", base, &error)) {
        std::fprintf(stderr, "fake-light-run: %s\n", error->message);
        return 1;
    }
    pid_t child = -1;
    if (posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
        std::perror("fake-light-run");
        return 1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    g_object_unref(base);
    g_object_unref(testbed);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
