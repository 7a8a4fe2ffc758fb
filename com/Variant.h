/*
 * Owns a single VARIANT, initialized at construction and cleared at destruction; copying is
 * deleted so its contents are cleared only once.
 */
#pragma once
#include <windows.h>
#include <oleauto.h>

namespace vantik {

// Owns a VARIANT: cleared on every path.
class Variant {
public:
    Variant() { ::VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { ::VariantClear(&value_); }

    VARIANT* Get() { return &value_; }
    const VARIANT* Get() const { return &value_; }
    // Clears the held contents before handing out the slot, so writing into it leaks nothing.
    VARIANT* Put() {
        ::VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

}  // namespace vantik
