#include "catalogue/site_address.h"

#include "catalogue/file_url.h"

namespace lumora {

std::string SiteBaseFor(const std::filesystem::path& folder) {
    return FileUrl(folder / "site");
}

}  // namespace lumora
