// The resource types of the graphics layer: the loaders that the engine's
// resource manager uses for bitmaps, bitmap arrays, palettes and fonts, one
// per file extension, each with the standard purge delay:
//   ".dib" ".bmp" ".png" ".pbm"  GFXBitmap::Load with its palette ("PBMP" or
//                                Windows BMP; nothing decodes PNG data)
//   ".pal" ".ppl" ".dpl"         GFXPalette::Load ("PL98" or RIFF)
//   ".pba"                       LoadBitmapArray
//   ".pft"                       LoadFont
#pragma once

#include "core/resmanager.h"

class ResourceTypeGFXBitmap : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

class ResourceTypeGFXPalette : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

class ResourceTypeGFXBitmapArray : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

class ResourceTypeGFXFont : public ResourceType {
public:
    using ResourceType::ResourceType;
    void* Construct(StreamIO* stream, u32 size) override;
    void Destroy(void* object) override;
};

// The nine registrations, made before the program's main function. They live
// in this module: a program that loads graphics resources names one of them
// so that the module is linked.
extern ResourceTypeGFXBitmap resourceTypeDIB;
extern ResourceTypeGFXBitmap resourceTypeBMP;
extern ResourceTypeGFXBitmap resourceTypePNG;
extern ResourceTypeGFXBitmap resourceTypePBM;
extern ResourceTypeGFXPalette resourceTypePAL;
extern ResourceTypeGFXPalette resourceTypePPL;
extern ResourceTypeGFXPalette resourceTypeDPL;
extern ResourceTypeGFXBitmapArray resourceTypePBA;
extern ResourceTypeGFXFont resourceTypePFT;
