#pragma once
#include <memory>

#include "core/ProcessWide.h"

// Installs instance as the process-wide T for the life of this object, then puts back the one
// that was there before.
template <class T>
class ScopedProcessWide {
public:
    explicit ScopedProcessWide(std::shared_ptr<T> instance) : previous_(ProcessWide<T>::getShared()) {
        ProcessWide<T>::install(std::move(instance));
    }
    ~ScopedProcessWide() { ProcessWide<T>::install(std::move(previous_)); }
    ScopedProcessWide(const ScopedProcessWide&) = delete;
    ScopedProcessWide& operator=(const ScopedProcessWide&) = delete;

private:
    std::shared_ptr<T> previous_;
};
