#pragma once

#include <cstdint>

class QString;

// Descriptor of one firmware image: four 32-bit little-endian fields, in this order.
struct FIRMWARE_DATA
{
    int32_t imageSize;      // image length in bytes
    uint32_t startAddress;  // flash byte address of the image's first byte
    int32_t pageSize;       // bytes programmed per page
    uint32_t imageVersion;  // YYMMDD; 0 for the test image
};
static_assert(sizeof(FIRMWARE_DATA) == 16, "four 32-bit fields");

// Line adapter VD-3, perforator adapter RN-3, network adapter VDN-3, and the test image.
extern const FIRMWARE_DATA FW_VD3;
extern const FIRMWARE_DATA FW_RN3;
extern const FIRMWARE_DATA FW_VD3E;
extern const FIRMWARE_DATA FW_BLINK;

// The adapters' images come with the adapters' firmware and are linked in only when the
// build names their directory (LORVI_FIRMWARE_DIR); without one the pointer is null.
extern const unsigned char* const FW_VD3_DATA;
extern const unsigned char* const FW_RN3_DATA;
extern const unsigned char* const FW_VD3E_DATA;
// Our own test image: a blink program for an ATmega328P (firmware/blink).
extern const unsigned char FW_BLINK_DATA[1070];

// The image for an adapter by the first digit of its serial number ("1" VD-3, "2" RN-3,
// "3" VDN-3); false for any other start. *image is null when the build carries no image.
bool firmwareForSerial(const QString& serialNumber, const FIRMWARE_DATA** descriptor,
                       const unsigned char** image);
