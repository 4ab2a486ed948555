#include <algorithm>
#include <vector>

#include "rom/cartridge_table.h"

namespace rom {

namespace {

// The synthetic images the end-to-end tests build: regions E (revisions 0
// and 1), J and P, each 8 MiB long, at the product's places.
constexpr common::Md5Digest kFixtureDigests[] = {
    {0xcc, 0xdf, 0xd9, 0x4e, 0xbb, 0x4a, 0x7a, 0x25, 0x56, 0x18, 0x3f, 0xb2, 0x17, 0xb4, 0xc8, 0x02},
    {0x59, 0x87, 0x3e, 0xdb, 0xb8, 0x31, 0xa9, 0x64, 0x9c, 0x23, 0x76, 0x97, 0x17, 0xea, 0x42, 0xdb},
    {0x95, 0x4e, 0x77, 0xbc, 0xb2, 0x8d, 0xce, 0x07, 0x78, 0x97, 0x04, 0xf7, 0x8b, 0xd6, 0x34, 0x56},
    {0x3d, 0xf3, 0x77, 0x6e, 0x89, 0x41, 0xbc, 0xd7, 0x9d, 0x6a, 0x16, 0x84, 0x66, 0x5d, 0x7b, 0xcd},
};

// Their header: "Murken Fixture" and six spaces, game code "NMK" and the
// region code.
constexpr HeaderIdentity kFixtureHeaders[] = {{"MURKEN FIXTURE      ", "NMK"}};

}  // namespace

const CartridgeTable& FixtureCartridges() {
    static const std::vector<common::Md5Digest> digests = [] {
        const CartridgeTable& product = ProductCartridges();
        std::vector<common::Md5Digest> all(product.digests.begin(), product.digests.end());
        all.insert(all.end(), std::begin(kFixtureDigests), std::end(kFixtureDigests));
        return all;
    }();
    static const CartridgeTable table{digests, ProductCartridges().revisions, kFixtureHeaders};
    return table;
}

}  // namespace rom
