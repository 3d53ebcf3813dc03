#ifndef LW_LNK_SHELL_LINK_FORMAT_H_
#define LW_LNK_SHELL_LINK_FORMAT_H_

// Constants of the shell link (.lnk) file format shared by the encoder, the
// reader and their tests. All numbers in the file are little-endian.

#include <cstdint>

namespace lw::lnk {

constexpr uint32_t kHeaderSize = 0x4C;
// {00021401-0000-0000-C000-000000000046} in the byte order of a stored GUID.
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// My Computer {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the root of drive paths.
constexpr uint8_t kMyComputerClsid[16] = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                          0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};

// LinkFlags.
constexpr uint32_t kHasLinkTargetIdList = 0x00000001;
constexpr uint32_t kHasLinkInfo = 0x00000002;
constexpr uint32_t kHasName = 0x00000004;
constexpr uint32_t kHasRelativePath = 0x00000008;
constexpr uint32_t kHasWorkingDir = 0x00000010;
constexpr uint32_t kHasArguments = 0x00000020;
constexpr uint32_t kHasIconLocation = 0x00000040;
constexpr uint32_t kIsUnicode = 0x00000080;
constexpr uint32_t kForceNoLinkInfo = 0x00000100;
constexpr uint32_t kHasExpString = 0x00000200;
constexpr uint32_t kRunAsUser = 0x00002000;
constexpr uint32_t kHasExpIcon = 0x00004000;

// FileAttributes.
constexpr uint32_t kAttributeDirectory = 0x10;
constexpr uint32_t kAttributeArchive = 0x20;

// ShowCommand: the only values the format allows.
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMaximized = 3;
constexpr int32_t kShowMinNoActive = 7;

// Shell item classes in the target ID list.
constexpr uint8_t kItemRoot = 0x1F;
constexpr uint8_t kItemVolume = 0x2F;
constexpr uint8_t kItemFolder = 0x31;
constexpr uint8_t kItemFile = 0x32;
constexpr uint16_t kRootItemSize = 0x14;
constexpr uint16_t kVolumeItemSize = 0x19;
constexpr uint32_t kFileEntryExtensionSignature = 0xBEEF0004;

// LinkInfo.
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
constexpr uint32_t kLinkInfoHeaderSizeUnicode = 0x24;
constexpr uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr uint32_t kDriveFixed = 3;
constexpr uint32_t kValidNetType = 0x2;
constexpr uint32_t kNetLanman = 0x00020000;

// ExtraData blocks.
constexpr uint32_t kEnvironmentBlockSignature = 0xA0000001;
constexpr uint32_t kIconEnvironmentBlockSignature = 0xA0000007;
constexpr uint32_t kEnvironmentBlockSize = 0x314;
constexpr uint32_t kEnvironmentAnsiBytes = 260;
constexpr uint32_t kEnvironmentUnicodeUnits = 260;
constexpr uint32_t kPropertyStoreBlockSignature = 0xA0000009;

// Serialized property storage inside the property store block.
constexpr uint32_t kPropertyStorageVersion = 0x53505331;  // "1SPS"
// {9F4C2855-9F79-4B39-A8D0-E1D42DE1D5F3}: the System.AppUserModel properties.
constexpr uint8_t kAppUserModelFormatId[16] = {0x55, 0x28, 0x4C, 0x9F, 0x79, 0x9F, 0x39, 0x4B,
                                               0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3};
constexpr uint32_t kPidAppUserModelId = 5;      // System.AppUserModel.ID, VT_LPWSTR
constexpr uint32_t kPidPreventPinning = 9;      // System.AppUserModel.PreventPinning, VT_BOOL
constexpr uint16_t kVtBool = 0x000B;
constexpr uint16_t kVtLpwstr = 0x001F;

}  // namespace lw::lnk

#endif  // LW_LNK_SHELL_LINK_FORMAT_H_
