#pragma once
#include <umockdev.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

// One fake /dev/hidrawN under umockdev: records what is written to it and answers feature-report
// reads (HIDIOCGFEATURE) with featureAnswer, padded with zeros. umockdev calls it on its own thread,
// so everything here is read and written under the mutex.
class FakeHidrawNode {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Connects this node's handlers to base; the node must outlive base's use.
    void attach(UMockdevIoctlBase* base);

    void setFeatureAnswer(Bytes answer);
    std::vector<Bytes> writes();
    std::vector<std::uint8_t> featureRequestIds();

    // Waits (real time, bounded) until pred(writes) holds.
    template <class Pred>
    bool waitFor(std::chrono::milliseconds bound, Pred pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return pred(writes_); });
    }

private:
    static gboolean onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Bytes> writes_;
    std::vector<std::uint8_t> featureRequestIds_;
    Bytes featureAnswer_;
};
