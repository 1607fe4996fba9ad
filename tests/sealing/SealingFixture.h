// A fresh recipient key pair for each test.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <hydrogen.h>

#include "tools/sealed-log/KeyFile.h"
#include "tools/sealed-log/LogOpener.h"

namespace veltrane::test {

// SetUp draws the key pair first and then derives the public key text from it, so both accessors
// describe one pair; in a derived fixture's constructor they still give zeroed keys and empty
// text.
class Sealing : public ::testing::Test {
protected:
    void SetUp() override {
        hydro_kx_keygen(&recipient_);
        recipientPublicKey_ = sealedlog::publicKeyText(recipient_);
    }

    const hydro_kx_keypair& recipient() const { return recipient_; }
    const std::string& recipientPublicKey() const { return recipientPublicKey_; }

private:
    hydro_kx_keypair recipient_ = {};
    std::string recipientPublicKey_;
};

}  // namespace veltrane::test
