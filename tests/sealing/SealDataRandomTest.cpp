// Sealing when the system's random source fails: with our own implementation, whose source
// a test can replace.
#include "logging/SealData.h"

#include <gtest/gtest.h>

#include "hydrogen/random_source.h"
#include "logging/SealSettings.h"
#include "tests/sealing/SealingFixture.h"

namespace veltrane::test {
namespace {

using logging::DataSealer;
using logging::kDataSaveFailedPayload;
using sealedlog::LogOpener;

// The system's source, except that the draw after drawsUntilFailure more draws fails.
hydrogen::RandomSource systemSource = nullptr;
int drawsUntilFailure = -1;
bool failingOnce(void* buffer, std::size_t length) {
    if (drawsUntilFailure-- == 0) return false;
    return systemSource(buffer, length);
}

class SealingWithoutRandomness : public Sealing {
protected:
    void SetUp() override {
        Sealing::SetUp();
        systemSource = hydrogen::setRandomSource(failingOnce);
    }
    void TearDown() override { hydrogen::setRandomSource(systemSource); }

    static void failDraw(int draw) { drawsUntilFailure = draw; }
};

TEST_F(SealingWithoutRandomness, AFailedExchangeIsTriedAgainByTheNextRecord) {
    failDraw(0);
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    EXPECT_EQ(sealer.seal("first"), kDataSaveFailedPayload);
    const std::string second = sealer.seal("second");
    const std::string third = sealer.seal("third");
    LogOpener opener(recipient(), logging::sealContext);
    EXPECT_EQ(opener.openLine(second).text, "second");
    EXPECT_EQ(opener.openLine(third).text, "third");
    EXPECT_EQ(second.substr(0, 70), third.substr(0, 70));
}

TEST_F(SealingWithoutRandomness, AMissingNonceFailsOnlyItsRecord) {
    // Draws: the exchange's secret, the first nonce, the second nonce.
    failDraw(2);
    DataSealer sealer(recipientPublicKey(), logging::sealContext);
    const std::string first = sealer.seal("first");
    EXPECT_EQ(sealer.seal("second"), kDataSaveFailedPayload);
    const std::string third = sealer.seal("third");
    EXPECT_EQ(first.substr(0, 70), third.substr(0, 70));
    LogOpener opener(recipient(), logging::sealContext);
    EXPECT_EQ(opener.openLine(third).text, "third");
}

}  // namespace
}  // namespace veltrane::test
