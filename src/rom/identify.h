#pragma once

// Identification of the cartridge image: an MD5 digest over chosen header
// fields and the image length, checked against a table of accepted images;
// and the region filter by which the graphics tables pick their rows.

#include <span>
#include <string_view>

#include "rom/md5.h"

// The digests of the accepted images. Which table an executable carries is
// chosen when it is linked: the converter accepts the ten cartridges it was
// made for, the test executable also the synthetic fixture images.
std::span<const Md5Digest> Rom_AcceptedDigests();

// Digest of the identification message of the loaded image.
Md5Digest Rom_IdentificationDigest();

// Returns only when the loaded image is one of the accepted images.
void Rom_VerifyChecksum();

// Whether a table row with this filter ("EPJX", "J", "PJ", "PJX") belongs to
// the loaded image: 'E', 'J', 'P' name revision 0 of that region, 'X'
// revision 1 of region 'E'.
bool Rom_RegionMatches(std::string_view filter);
