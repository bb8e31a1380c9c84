// The few COM basics that the layer's object interfaces (DirectDraw and the
// other DirectX stand-ins) are built on: result codes, GUIDs and IUnknown.
// Same names and values as the originals. Interfaces are plain C++ classes
// with virtual operations; only this layer implements them, so their method
// order is our own.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace win {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// An error result: severity 1, the facility and the code. The facility is
// not cut to its 11 bits: DirectX's 0x876 reaches into the bit above them,
// and its results (0x8876xxxx) keep that bit, as the original macro does.
constexpr HRESULT MakeErrorResult(DWORD facility, DWORD code) {
    return static_cast<HRESULT>(0x80000000u | ((facility & 0x7FFFu) << 16) | (code & 0xFFFFu));
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using LPGUID = GUID*;

constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Every object is released through Release, never deleted by its user.
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    IUnknown() = default;
    IUnknown(const IUnknown&) = default;
    IUnknown& operator=(const IUnknown&) = default;
    ~IUnknown() = default;
};

// COM on the calling thread. No object here needs it; the calls are counted
// as COM counts them: the first CoInitialize gives S_OK, later ones S_FALSE,
// and each needs its CoUninitialize (one too many does nothing).
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

namespace layer {
// CoInitialize calls not yet matched by CoUninitialize (tests).
int ComInitCount();
}  // namespace layer

}  // namespace win
