/*
 * Both readers share one walk of the search order, Look, which stops at the first place holding
 * something. ReadInputFileIfAny returns what that walk found, and ReadInputFile turns finding
 * nothing into a failure that gives the first missing place's reason.
 */
#include "common/input_file.h"

#include <utility>

#include "common/error.h"
#include "common/path.h"
#include "common/whole_file.h"

namespace common {

namespace {

constexpr const char* kCouldNotRead = "Couldn't read file %s";

// What is found along the search order: the bytes, or the reason why the
// first place looked at holds nothing.
struct Search {
    std::optional<std::vector<uint8_t>> bytes;
    std::string reasonAtFirstPlace;
};

Search Look(const std::string& path, std::span<const std::string_view> searchOrder) {
    Search search;
    for (const std::string_view directory : searchOrder) {
        // A place whose composed path is too long is passed over and leaves no reason.
        if (directory.size() + path.size() > kMaxPathLength) {
            continue;
        }
        const std::string place = std::string(directory) + path;
        std::vector<uint8_t> bytes;
        std::string reason;
        switch (ReadWholeFile(place, bytes, reason)) {
            case WholeFile::Missing:
                // Only the first missing place's reason is kept. With x.z64 missing both as given
                // and in the executable's folder, the failure tells why x.z64 itself is absent.
                if (search.reasonAtFirstPlace.empty()) {
                    search.reasonAtFirstPlace = reason;
                }
                continue;
            // A place that exists but cannot be read ends the search with a failure naming that
            // place, while the message names the path as given.
            case WholeFile::Unreadable: FailOnFile(place, reason, kCouldNotRead, path.c_str());
            case WholeFile::Read: search.bytes = std::move(bytes); return search;
        }
    }
    return search;
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadInputFileIfAny(const std::string& path,
                                                       std::span<const std::string_view> searchOrder) {
    return Look(path, searchOrder).bytes;
}

std::vector<uint8_t> ReadInputFile(const std::string& path, std::span<const std::string_view> searchOrder) {
    Search search = Look(path, searchOrder);
    if (!search.bytes) {
        // No reason is kept when every place was skipped for its length, so that is the reason
        // reported.
        if (search.reasonAtFirstPlace.empty()) {
            search.reasonAtFirstPlace = "the path is longer than " + std::to_string(kMaxPathLength) + " characters";
        }
        FailOnFile(path, search.reasonAtFirstPlace, kCouldNotRead, path.c_str());
    }
    return std::move(*search.bytes);
}

}  // namespace common
