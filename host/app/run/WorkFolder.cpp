/*
 * Makes a hidden work folder under a random name, drawing a new name whenever the last one was
 * taken.
 */
#include "WorkFolder.h"

#include "DestinationProblem.h"
#include "HiddenNames.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace gridexport {

namespace {

// Bounds the loop in case every drawn name is taken.
constexpr int nameAttempts = 100;

}  // namespace

void MakeWorkFolder(const std::string& folder, std::optional<kesto::engine::HeldFolder>& work) {
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        try {
            work.emplace((std::filesystem::path(folder) / WorkFolderName(RandomHiddenTag())).string());
            return;
        } catch (const std::system_error& failure) {
            // A name clash is worth another try; other errors, such as a missing permission, end
            // the search with their reason.
            if (failure.code().value() != EEXIST) {
                throw std::runtime_error("cannot write into " + folder + ": " + PlainReason(failure.code().value()));
            }
        }
    }
    throw std::runtime_error("cannot write into " + folder + ": no free hidden name in it");
}

}  // namespace gridexport
