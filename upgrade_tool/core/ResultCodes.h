#pragma once

namespace fimbrel {

// Result codes of an upgrade step; shown in the failure line as a decimal number.
enum ResultCode : int {
    kResultSuccess = 0,
    kResultNotFound = 1,           // no keyboard, no boot loader, or firmware file missing
    kResultBadFirmwareFile = 2,    // the firmware file failed its Intel HEX conversion
    kResultImageTooShort = 3,      // converted image shorter than 10 bytes
    kResultSwitchRejected = 5,     // AA or 81 not accepted, or no reply to 81
    kResultSwitchSecurity = 7,     // keyboard's code-security value differs
    kResultHandshakeRejected = 8,  // AA, 81 or 82 not accepted by the boot loader
    kResultHandshakeNoReply = 9,   // no reply from the boot loader after three attempts
    kResultBootSecurity = 10,      // boot loader's code-security value differs
    kResultBootRefused = 12,       // boot loader answered 82 with FF
    kResultWriteStartRejected = 14,
    kResultBlockRejected = 15,
    kResultVerifyFailed = 16,  // 85 or 86 not accepted, or no reply to 85
    kResultChecksumMismatch = 17,
    kResultVersionEqual = 18,  // also the result of a run that found the package's version installed
    kResultVersionDiffers = 19,
};

}  // namespace fimbrel
