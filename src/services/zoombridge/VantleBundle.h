#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

class InProcessNotificationCenter;
class SystemLog;
struct VantleObject;
struct VantleHostContext;

// The loaded bridge plug-in: opened by absolute path (never through the library search path),
// its interface version checked, the host's centre and system log handed to it. Objects are made
// by class name and released by their owner. The library is never unloaded; once the bundle goes,
// the plug-in's calls into the host do nothing. One bundle of a plug-in file at a time: loading it
// again hands the plug-in the newer host.
class VantleBundle : public std::enable_shared_from_this<VantleBundle> {
public:
    // An object of the plug-in, released through the plug-in when it goes.
    class Object {
    public:
        Object() = default;
        Object(std::shared_ptr<const VantleBundle> bundle, VantleObject* handle);
        ~Object() { reset(); }
        Object(Object&& other) noexcept;
        Object& operator=(Object&& other) noexcept;
        Object(const Object&) = delete;
        Object& operator=(const Object&) = delete;

        explicit operator bool() const { return handle_ != nullptr; }
        VantleObject* handle() const { return handle_; }
        void reset();

    private:
        std::shared_ptr<const VantleBundle> bundle_;
        VantleObject* handle_ = nullptr;
    };

    // Nothing (and a debug-log line) when the file is missing, cannot be loaded, lacks the entry
    // points or speaks another interface version.
    static std::shared_ptr<VantleBundle> load(const std::filesystem::path& file,
                                              InProcessNotificationCenter& center, SystemLog& log);
    ~VantleBundle();
    VantleBundle(const VantleBundle&) = delete;
    VantleBundle& operator=(const VantleBundle&) = delete;

    // An empty object when the plug-in has no such class.
    Object createObject(const char* className) const;
    bool offersRegisterFeature() const { return registerFeature_ != nullptr; }
    // The plug-in's answer; nothing when it does not offer RegisterFeature.
    std::optional<bool> registerFeature(const Object& object, std::int64_t mask) const;

private:
    struct Api;
    VantleBundle(std::unique_ptr<Api> api, std::unique_ptr<VantleHostContext> host);

    std::unique_ptr<Api> api_;
    std::unique_ptr<VantleHostContext> host_;
    bool (*registerFeature_)(VantleObject*, std::int64_t) = nullptr;
};
