#pragma once
// Owners for what a type description hands out and takes back through itself:
// the attributes of a type and the description of one of its functions. Each
// keeps the type information it came from, which alone may release it.
#include <windows.h>
#include <oaidl.h>

#include "base/UniqueResource.h"

namespace vantik {

struct TypeAttributesTraits {
    struct Type {
        ITypeInfo* info;
        TYPEATTR* attributes;
    };
    static Type None() { return {nullptr, nullptr}; }
    static bool IsValid(Type value) { return value.attributes != nullptr; }
    static void Close(Type value) { value.info->ReleaseTypeAttr(value.attributes); }
};
using TypeAttributes = UniqueResource<TypeAttributesTraits>;

struct FunctionDescriptionTraits {
    struct Type {
        ITypeInfo* info;
        FUNCDESC* description;
    };
    static Type None() { return {nullptr, nullptr}; }
    static bool IsValid(Type value) { return value.description != nullptr; }
    static void Close(Type value) { value.info->ReleaseFuncDesc(value.description); }
};
using FunctionDescription = UniqueResource<FunctionDescriptionTraits>;

// None when the type information does not answer.
inline TypeAttributes AttributesOf(ITypeInfo* info) {
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes))) return {};
    return TypeAttributes({info, attributes});
}

inline FunctionDescription DescriptionAt(ITypeInfo* info, UINT index) {
    FUNCDESC* description = nullptr;
    if (FAILED(info->GetFuncDesc(index, &description))) return {};
    return FunctionDescription({info, description});
}

}  // namespace vantik
