// The process's time zone for one test, and back after it: what is local time depends on TZ.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace lumora::testing_support {

class InZone {
  public:
    explicit InZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) was_ = was;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~InZone() {
        if (was_) {
            ::setenv("TZ", was_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

  private:
    std::optional<std::string> was_;
};

}  // namespace lumora::testing_support
