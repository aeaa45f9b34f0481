// The layout of a Duver image: the 16 MB memory image of a C64 RAM Expansion Unit with the
// pictures packed from bank 0 upwards and the SID music at the top, growing downwards.
#pragma once

#include <cstdint>

namespace duver {

// The image.
inline constexpr int64_t kImageSize = 16'777'216;   // bytes of a .reu image, offsets 0 to 16,777,215
inline constexpr int64_t kBankSize = 65'536;        // bytes of one ImageBank
inline constexpr int kBankCount = 256;               // banks 0 to 255
static_assert(kBankSize * kBankCount == kImageSize);

// One bank: three 80-byte picture headers, a 16-byte gap, three 21,760-byte data blocks.
inline constexpr int kSlotsPerBank = 3;              // picture places 0, 1, 2 of a bank
inline constexpr int kPictureCount = kBankCount * kSlotsPerBank;  // 768 slots, pictures 000 to 767
inline constexpr int64_t kHeaderSize = 80;           // PictureHeader
inline constexpr int64_t kBankGapOffset = 240;       // BankGap, bank offsets 240 to 255
inline constexpr int64_t kBankGapSize = 16;
inline constexpr int64_t kFirstDataOffset = 256;     // PictureData of slot 0, within the bank
inline constexpr int64_t kDataSize = 21'760;         // PictureData
inline constexpr int64_t kPictureFileSize = kHeaderSize + kDataSize;  // 21,840: header, then data
static_assert(kSlotsPerBank * kHeaderSize + kBankGapSize == kFirstDataOffset);
static_assert(kFirstDataOffset + kSlotsPerBank * kDataSize == kBankSize);

// First header byte of a slot.
inline constexpr uint8_t kSlotMarkPicture = 0xA0;   // the slot holds a picture
inline constexpr uint8_t kSlotMarkFree = 0x00;      // the slot is free

// MusicInfo: the first seven BankGap bytes of bank 1.
inline constexpr int64_t kMusicPrefixOffset = 0x100F0;   // MusicPrefixByte, written as 0xE8
inline constexpr int64_t kMusicFormatOffset = 0x100F1;   // MusicFormatByte
inline constexpr int64_t kMusicFlag1Offset = 0x100F2;    // first MusicFlagByte
inline constexpr int64_t kMusicFlag2Offset = 0x100F3;    // second MusicFlagByte
inline constexpr int64_t kMusicPointerOffset = 0x100F4;  // MusicStartPointer: low, middle, high
static_assert(kMusicPrefixOffset == 1 * kBankSize + kBankGapOffset);
inline constexpr uint8_t kMusicPrefix = 0xE8;            // 232
inline constexpr int kStandardFormat = 220;              // 0xDC

// The music: whole frames from the MusicStartPointer up to MusicAreaEnd; the ImageTail above.
inline constexpr int64_t kFrameSize = 25;                // one FrevFrame: SID registers 0 to 24
inline constexpr int64_t kVolumeByte = 24;               // frame byte whose low four bits are the volume
inline constexpr int64_t kMusicAreaEnd = 16'777'205;     // 0xFFFFF5, exclusive end of the music
inline constexpr int64_t kImageTailSize = kImageSize - kMusicAreaEnd;  // 11 bytes, never music
inline constexpr int64_t kIncompletePointer = kMusicAreaEnd - kFrameSize;  // 16,777,180: one frame
inline constexpr int64_t kMaxMusicFrames = (kMusicAreaEnd - 5) / kFrameSize;  // 671,088 from pointer 5
static_assert(kImageTailSize == 11 && kIncompletePointer == 16'777'180 && kMaxMusicFrames == 671'088);

// Where the pieces of picture number n (000 to 767) lie in the image.
constexpr int64_t bank_offset(int64_t bank) { return bank * kBankSize; }
constexpr int64_t header_offset(int picture) {
    return bank_offset(picture / kSlotsPerBank) + kHeaderSize * (picture % kSlotsPerBank);
}
constexpr int64_t data_offset(int picture) {
    return bank_offset(picture / kSlotsPerBank) + kFirstDataOffset + kDataSize * (picture % kSlotsPerBank);
}
static_assert(data_offset(kPictureCount - 1) + kDataSize == kImageSize);

// The MusicStartPointer, a 24-bit little-endian image offset.
inline int64_t read_music_pointer(const uint8_t* image) {
    return image[kMusicPointerOffset] + 256 * int64_t{image[kMusicPointerOffset + 1]} +
           65'536 * int64_t{image[kMusicPointerOffset + 2]};
}
struct PointerBytes {
    uint8_t low, middle, high;
};
constexpr PointerBytes music_pointer_bytes(int64_t pointer) {
    return {static_cast<uint8_t>(pointer % 256), static_cast<uint8_t>((pointer % 65'536) / 256),
            static_cast<uint8_t>(pointer / 65'536)};
}

// Frame count of a MusicArea that starts at the pointer (a fraction when no whole number of frames).
constexpr float music_frame_count(int64_t pointer) {
    return static_cast<float>(kMusicAreaEnd - pointer) / static_cast<float>(kFrameSize);
}

}  // namespace duver
