#include "catalogue/site_address.h"

#include "catalogue/file_url.h"

namespace lumora {

std::string SiteBaseFor(const std::filesystem::path& folder) {
    return FileUrl(folder / "site");
}

std::string ExistingSiteBase(const std::filesystem::path& siteFolder) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(siteFolder, error);
    return !error && std::filesystem::is_directory(folder) ? FileUrl(folder) : "";
}

}  // namespace lumora
