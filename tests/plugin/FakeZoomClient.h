#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The fake Zoom client program, started on the test's session bus owning `busName`.
class FakeZoomClient {
public:
    explicit FakeZoomClient(const QString& busName);
    ~FakeZoomClient();
    FakeZoomClient(const FakeZoomClient&) = delete;
    FakeZoomClient& operator=(const FakeZoomClient&) = delete;

    // Whether it came up owning its name.
    bool ready() const { return ready_; }
    // Posts a notification from the client; returns once it is on the bus.
    bool send(const QString& name, const std::optional<QString>& content);
    // What it received, as "<name>\t<key>=<value>" lines.
    const std::vector<QString>& received();
    // Waits until it received at least `count` notifications.
    bool waitForReceived(std::size_t count);
    void stop();

private:
    void readOutput();
    QProcess process_;
    QByteArray buffer_;
    bool ready_ = false;
    int sent_ = 0;
    std::vector<QString> received_;
};
