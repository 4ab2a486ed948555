/*
 * Hands the identification check the product's accepted digests, from kCartridgeDigests.
 */
#include "rom/cartridge_digests.h"
#include "rom/identify.h"

std::span<const Md5Digest> Rom_AcceptedDigests() {
    return kCartridgeDigests;
}
