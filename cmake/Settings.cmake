# Build-time settings: the web addresses the program opens. "@SITE@" stands for
# the file URL of the site/ folder installed beside the executable, so the
# product's own pages work offline; point LUMORA_SITE_URL at a web site instead
# when the pages are served. LUMORA_SERVICE_HOST_OVERRIDE replaces the host of
# every web-service link (tests point it at 127.0.0.1).
# The desktop id: the name of the desktop entry, its icon and AppStream data, and what the program
# calls itself on the desktop (its media-player entry names its desktop entry by it).
set(LUMORA_APP_ID org.lumora.Lumora)

set(LUMORA_SITE_URL "@SITE@" CACHE STRING "Base address of the product's own pages")
set(LUMORA_NOTICE_PAGE_URL "" CACHE STRING "Notification page (default: <site>/inform.htm)")
set(LUMORA_PLAYER_DOWNLOAD_URL "" CACHE STRING "Where to get the media player (default: <site>/soft/3336.htm)")
set(LUMORA_SUPPORT_MAIL "support@lumora.example" CACHE STRING "Support mail address of the mail link")
set(LUMORA_SERVICE_HOST_OVERRIDE "" CACHE STRING "If set, scheme://host[:port] used for every web-service link")

if(LUMORA_NOTICE_PAGE_URL STREQUAL "")
  set(LUMORA_NOTICE_PAGE_URL_EFFECTIVE "${LUMORA_SITE_URL}/inform.htm")
else()
  set(LUMORA_NOTICE_PAGE_URL_EFFECTIVE "${LUMORA_NOTICE_PAGE_URL}")
endif()
if(LUMORA_PLAYER_DOWNLOAD_URL STREQUAL "")
  set(LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE "${LUMORA_SITE_URL}/soft/3336.htm")
else()
  set(LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE "${LUMORA_PLAYER_DOWNLOAD_URL}")
endif()

# name  default-host  path
set(LUMORA_SERVICE_LINKS
  "TVsszn|https://tv.cctv.com|/tvguide/index.shtml"
  "AllYear|https://www.wannianli.com.cn|/year.htm"
  "Post|https://www.ip138.com|/addresscode/index.asp"
  "Weather|https://weather.sina.com.cn|/life/forecast/index.asp"
  "KingSoft|https://www.iciba.com|/"
  "Translate|https://fanyi.baidu.com|/"
  "Antivirus|https://www.virustotal.com|/antivirus/authuser/myv3ie.html"
  "Duba|https://www.huorong.cn|/download/3/"
  "Dream|https://www.xzw.com|/jiemeng/"
  "IQ|https://www.iqtest.cn|/iq/logic.htm"
  "History|https://www.lssdjt.com|/history/")

# Writes generated/<variant>/lumora/settings.h with every service host replaced by
# host_override when it is not empty.
function(lumora_write_settings variant site_url host_override)
  set(entries "")
  foreach(row IN LISTS LUMORA_SERVICE_LINKS)
    string(REPLACE "|" ";" parts "${row}")
    list(GET parts 0 name)
    list(GET parts 1 host)
    list(GET parts 2 path)
    if(NOT host_override STREQUAL "")
      set(url "${host_override}${path}")
    else()
      set(url "${LUMORA_SERVICE_URL_${name}}")
    endif()
    string(APPEND entries "    {\"${name}\", \"${url}\"},\n")
  endforeach()
  set(LUMORA_SERVICE_LINK_ENTRIES "${entries}")
  set(LUMORA_SITE_URL "${site_url}")
  if(site_url STREQUAL LUMORA_SITE_URL_DEFAULT_VALUE)
    set(LUMORA_NOTICE_PAGE_URL_EFFECTIVE "${LUMORA_NOTICE_PAGE_URL_EFFECTIVE_DEFAULT}")
    set(LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE "${LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE_DEFAULT}")
  else()
    set(LUMORA_NOTICE_PAGE_URL_EFFECTIVE "${site_url}/inform.htm")
    set(LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE "${site_url}/soft/3336.htm")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/settings.h.in
                 ${PROJECT_BINARY_DIR}/generated/${variant}/lumora/settings.h @ONLY)
  add_library(lumora_settings_${variant} STATIC ${PROJECT_SOURCE_DIR}/app/build_settings.cpp)
  lumora_target(lumora_settings_${variant})
  target_include_directories(lumora_settings_${variant} PRIVATE ${PROJECT_BINARY_DIR}/generated/${variant})
endfunction()

foreach(name_row IN LISTS LUMORA_SERVICE_LINKS)
  string(REPLACE "|" ";" parts "${name_row}")
  list(GET parts 0 name)
  list(GET parts 1 host)
  list(GET parts 2 path)
  set(LUMORA_SERVICE_URL_${name} "${host}${path}" CACHE STRING "Web-service link ${name}")
endforeach()

set(LUMORA_SITE_URL_DEFAULT_VALUE "${LUMORA_SITE_URL}")
set(LUMORA_NOTICE_PAGE_URL_EFFECTIVE_DEFAULT "${LUMORA_NOTICE_PAGE_URL_EFFECTIVE}")
set(LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE_DEFAULT "${LUMORA_PLAYER_DOWNLOAD_URL_EFFECTIVE}")
# Where the package installs the program folder (the player, its plug-ins, pages and channel list,
# and lumora-stream-probe). A program that cannot learn its own path from the kernel (no /proc)
# looks for its files there, never in the folder it was started from.
set(LUMORA_INSTALL_PREFIX "/usr" CACHE PATH "Prefix the package installs to")
set(LUMORA_PROGRAM_DIR lib/lumora)
set(LUMORA_INSTALLED_PROGRAM_DIR "${LUMORA_INSTALL_PREFIX}/${LUMORA_PROGRAM_DIR}")

set(LUMORA_TEST_SITE "http://127.0.0.1:8765" CACHE STRING "Local server of the integration tests")
