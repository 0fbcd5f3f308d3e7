/*
 * Drives the keyboard's boot-loader protocol over a FeatureDevice. Each operation builds packets
 * with the IspProtocol helpers, sends them as feature reports with a configurable pause between
 * steps, and reads replies with up to three attempts. Progress is stored and posted to the sink as
 * the steps advance: 1 to 6 while switching, 7 to 10 in the handshake, 10 to 98 while writing,
 * then 99 or 100 after verifying. WriteImage sums the sent bytes into checksum_, and VerifyImage
 * compares that sum with the device's reply, so VerifyImage is only meaningful after a WriteImage.
 * With no device set, every send fails.
 */
#include "IspEngine.h"

#include "IspProtocol.h"
#include "ProgressMessage.h"
#include "ResultCodes.h"
#include "Timing.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace fimbrel {
namespace {

// Up to three reads per reply, with a pause before the second and third attempt.
constexpr int kReplyAttempts = 3;
constexpr int kWriteProgressStart = 10;
constexpr int kWriteProgressSpan = 88;
constexpr int kWriteProgressCap = 98;
constexpr std::size_t kMaxBlocks = 0xFFFF;  // block count travels in 16 bits

// Byte 8 carries the high byte and byte 9 the low byte, so 0x1234 matches only when byte 8 is 0x12
// and byte 9 is 0x34.
bool securityMatches(const Payload& reply, std::uint16_t codeSecurity) {
    return reply[kIspParamOffset] == (codeSecurity >> 8) &&
           reply[kIspParamOffset + 1] == (codeSecurity & 0xFF);
}

}  // namespace

IspEngine::IspEngine(Timing& timing, ProgressSink& sink) : timing_(timing), sink_(sink) {}

void IspEngine::pause() { timing_.sleepMs(pauseMs_); }

void IspEngine::setProgress(int value) {
    progress_ = value;
    sink_.post(value);
}

bool IspEngine::send(const Payload& packet) { return device_ && device_->sendFeature(packet); }

// The first attempt has no pause because every caller has just paused after its send. An attempt
// fails when there is no device, the device is closed, or getFeature returns 0 or less.
bool IspEngine::readReplyThreeAttempts(Payload& reply) {
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        if (attempt > 0) pause();
        if (device_ && device_->isOpen() && device_->getFeature(reply) > 0) return true;
    }
    return false;
}

int IspEngine::SwitchToBootLoader(std::uint16_t codeSecurity) {
    codeSecurity_ = codeSecurity;
    setProgress(1);
    // Both the switch and the handshake open with Hello, then the security query. The code must be
    // confirmed before 82 is sent.
    if (!send(IspPacket(kCmdHello))) return kResultSwitchRejected;
    pause();
    setProgress(2);
    if (!send(IspPacket(kCmdQuerySecurity))) return kResultSwitchRejected;
    pause();
    setProgress(3);
    Payload reply{};
    if (!readReplyThreeAttempts(reply)) return kResultSwitchRejected;
    if (!securityMatches(reply, codeSecurity_)) return kResultSwitchSecurity;
    pause();
    setProgress(5);
    // The keyboard drops off the bus on 82; the transfer's own result carries no meaning.
    send(IspPacket(kCmdEnterBoot));
    setProgress(6);
    return kResultSuccess;
}

// Runs against the boot loader after the switch. Unlike SwitchToBootLoader, a failed send of 82
// counts here, and 82 must be answered with a non-refusal reply.
int IspEngine::BootLoaderHandshake(std::uint16_t codeSecurity) {
    codeSecurity_ = codeSecurity;
    if (!send(IspPacket(kCmdHello))) return kResultHandshakeRejected;
    pause();
    setProgress(7);
    if (!send(IspPacket(kCmdQuerySecurity))) return kResultHandshakeRejected;
    pause();
    setProgress(8);
    Payload reply{};
    if (!readReplyThreeAttempts(reply)) return kResultHandshakeNoReply;
    if (!securityMatches(reply, codeSecurity_)) return kResultBootSecurity;
    pause();
    setProgress(9);
    if (!send(IspPacket(kCmdEnterBoot))) return kResultHandshakeRejected;
    pause();
    setProgress(10);
    if (!readReplyThreeAttempts(reply)) return kResultHandshakeNoReply;
    if (reply[kIspParamOffset] == kBootRefusal) return kResultBootRefused;
    pause();
    setProgress(10);
    return kResultSuccess;
}

int IspEngine::WriteImage(const std::uint8_t* image, std::size_t length) {
    if (!image || length == 0) return kResultSuccess;
    // A length of kImageSkipBytes or less leaves nothing to send, so it is rejected below. For
    // example, length 0x81 gives dataLength 1 and one block that is zero-padded.
    const std::size_t dataLength = length > kImageSkipBytes ? length - kImageSkipBytes : 0;
    const std::size_t blocks = (dataLength + kBlockSize - 1) / kBlockSize;
    // Nothing past the skipped head, or more blocks than command 83 can announce.
    if (blocks == 0 || blocks > kMaxBlocks) return kResultWriteStartRejected;

    // The sum is reset before the start command, so a rejected start leaves checksum() at 0.
    checksum_ = 0;
    pause();
    if (!send(WriteStartPacket(kWriteStartAddress, static_cast<std::uint16_t>(blocks))))
        return kResultWriteStartRejected;

    // The transmitted part, zero-padded to whole blocks.
    std::vector<std::uint8_t> data(blocks * kBlockSize, 0);
    std::copy_n(image + kImageSkipBytes, dataLength, data.begin());

    // Fine resolution is on only around the block loop. A rejected block breaks out of the loop
    // but still reaches the reset below.
    timing_.setFineResolution(true);
    int result = kResultSuccess;
    for (std::size_t i = 0; i < blocks; ++i) {
        Payload block;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(i * kBlockSize), kBlockSize,
                    block.begin());
        TransformBlock(block);
        // The sum covers the transformed bytes, which are what the device receives. It wraps in 32
        // bits, and VerifyImage uses only its low byte.
        for (std::uint8_t b : block) checksum_ += b;
        pause();
        if (!send(block)) {
            result = kResultBlockRejected;
            break;
        }
        // Progress is posted after each accepted block. For 100 blocks, block 0 gives 10 and block
        // 99 gives 10 + 8712/100 = 97, so the cap of 98 is a bound only.
        const auto percent = kWriteProgressStart + static_cast<int>(kWriteProgressSpan * i / blocks);
        setProgress(std::min(percent, kWriteProgressCap));
    }
    if (result == kResultSuccess) pause();
    timing_.setFineResolution(false);
    return result;
}

int IspEngine::VerifyImage() {
    if (!send(IspPacket(kCmdChecksum))) return kResultVerifyFailed;
    // Two pauses pass before the checksum reply is read.
    pause();
    pause();
    Payload reply{};
    // Unlike the handshake, the checksum reply is read only once.
    if (!device_ || !device_->isOpen() || device_->getFeature(reply) <= 0) return kResultVerifyFailed;
    const bool match = reply[kIspParamOffset] == (checksum_ & 0xFF);
    // The verdict is sent whether or not the sums match, so the device also learns about a
    // mismatch.
    const Payload verdict = VerdictPacket(match ? kVerdictMatch : kVerdictMismatch, reply);
    pause();
    if (!send(verdict)) return kResultVerifyFailed;
    if (match) {
        setProgress(100);
        return kResultSuccess;
    }
    setProgress(99);
    return kResultChecksumMismatch;
}

// The release number is printed in lower-case hex with no padding, so 0x0102 gives "102" and
// "0102" differs. With no device, the number is taken as 0 and printed as "0".
int IspEngine::CompareVersion(const std::string& version) const {
    const unsigned release = device_ ? device_->releaseNumber() : 0;
    char text[8];
    std::snprintf(text, sizeof text, "%x", release);
    return version == text ? kResultVersionEqual : kResultVersionDiffers;
}

}  // namespace fimbrel
