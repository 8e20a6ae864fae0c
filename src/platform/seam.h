// Replaceable services: pointing one at a test implementation for a scope.
#pragma once

namespace platform {

// Points a replaceable service at another implementation for the life of the object (a
// test's fake), then puts the previous one back.
template <typename Interface> class ScopedOverride {
public:
    ScopedOverride(Interface*& slot, Interface& replacement) : FSlot(slot), FPrevious(slot) {
        FSlot = &replacement;
    }
    ~ScopedOverride() { FSlot = FPrevious; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    Interface*& FSlot;
    Interface* FPrevious;
};

} // namespace platform
