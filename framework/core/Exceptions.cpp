/*
 * Turns framework failures into text ids for the operator. The two exceptions with their own
 * message load it from the string table, and the two cause functions map a platform write error or
 * read refusal to the id naming why. A result of 0 from either function tells the reporter to add
 * no cause to its default text.
 */
#include "framework/core/Exceptions.h"

#include "framework/core/Strings.h"

namespace fw {

std::string ArchiveException::Message() const {
    return LoadString(kIdsInvalidFormat);
}

std::string MemoryException::Message() const {
    return LoadString(kIdsOutOfMemory);
}

// Any error code without a case here falls to 0, so only these five codes add a cause.
UINT WriteFailureCause(platform::ErrorCode code) {
    switch (code) {
        case platform::kErrorDiskFull:
            return kIdsDiskFull;
        case platform::kErrorAccessDenied:
            return kIdsAccessDenied;
        case platform::kErrorFileNotFound:  // a file being made: its folder is missing
        case platform::kErrorPathNotFound:
            return kIdsFolderMissing;
        case platform::kErrorCantResolveFilename:
            return kIdsLinkLoop;
        default:
            return 0;
    }
}

UINT ReadFailureCause(platform::ReadRefusal refusal) {
    switch (refusal) {
        case platform::ReadRefusal::kNoSuchFile:
            return kIdsReadNoSuchFile;
        case platform::ReadRefusal::kBrokenLink:
            return kIdsReadBrokenLink;
        case platform::ReadRefusal::kFolder:
            return kIdsReadFolder;
        case platform::ReadRefusal::kNotRegularFile:
            return kIdsReadNotRegular;
        case platform::ReadRefusal::kTooLarge:
            return kIdsReadTooLarge;
        case platform::ReadRefusal::kNoPermission:
            return kIdsReadNoPermission;
        case platform::ReadRefusal::kEmpty:
            return kIdsReadEmpty;
        // kNone means nothing was refused and kOther names no cause the operator can act on; both
        // fall through to 0, as does any value outside the enum.
        case platform::ReadRefusal::kNone:
        case platform::ReadRefusal::kOther:
            break;
    }
    return 0;
}

}  // namespace fw
