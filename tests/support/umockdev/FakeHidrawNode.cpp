/*
 * Handlers umockdev calls for one fake hidraw node: written bytes are recorded, and feature-report
 * ioctls are answered from the stored answer. Each handler copies what it needs under mutex_ and
 * works outside it, and onWrite wakes waitFor once the write is recorded.
 */
#include "support/umockdev/FakeHidrawNode.h"

#include <linux/hidraw.h>
#include <sys/ioctl.h>

void FakeHidrawNode::attach(UMockdevIoctlBase* base) {
    g_signal_connect(base, "handle-write", G_CALLBACK(onWrite), this);
    g_signal_connect(base, "handle-ioctl", G_CALLBACK(onIoctl), this);
}

void FakeHidrawNode::setFeatureAnswer(Bytes answer) {
    std::lock_guard lock(mutex_);
    featureAnswer_ = std::move(answer);
}

std::vector<FakeHidrawNode::Bytes> FakeHidrawNode::writes() {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::vector<std::uint8_t> FakeHidrawNode::featureRequestIds() {
    std::lock_guard lock(mutex_);
    return featureRequestIds_;
}

gboolean FakeHidrawNode::onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* node = static_cast<FakeHidrawNode*>(self);
    guint8* data = nullptr;
    gint length = 0;
    umockdev_ioctl_data_retrieve(umockdev_ioctl_client_get_arg(client), &data, &length);
    {
        std::lock_guard lock(node->mutex_);
        node->writes_.emplace_back(data, data + length);
    }
    node->changed_.notify_all();
    // Completing with the full length makes every write look fully taken.
    umockdev_ioctl_client_complete(client, static_cast<glong>(length), 0);
    return TRUE;
}

gboolean FakeHidrawNode::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* node = static_cast<FakeHidrawNode*>(self);
    const gulong request = umockdev_ioctl_client_get_request(client);
    // Any other ioctl is left unhandled here; matching only type and number lets any report length
    // through, since the size is encoded in the request.
    if (_IOC_TYPE(request) != 'H' || _IOC_NR(request) != _IOC_NR(HIDIOCGFEATURE(0))) return FALSE;
    const gsize size = _IOC_SIZE(request);
    GError* error = nullptr;
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, size, &error);
    if (!buffer) {
        g_clear_error(&error);
        return FALSE;
    }
    Bytes answer;
    {
        std::lock_guard lock(node->mutex_);
        // The first byte of the caller's buffer is the report id it asks for.
        node->featureRequestIds_.push_back(buffer->data[0]);
        answer = node->featureAnswer_;
    }
    // Example: a 3-byte answer to a 9-byte request goes out as those 3 bytes and six zeros; a
    // longer answer is cut to the request size.
    answer.resize(size, 0);
    umockdev_ioctl_data_update(buffer, 0, answer.data(), answer.size());
    umockdev_ioctl_client_complete(client, static_cast<glong>(size), 0);
    return TRUE;
}
