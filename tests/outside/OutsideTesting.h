#pragma once
// What the tests of routines from outside share: a folder of their own,
// the objects the dynamic loader has mapped, and the message of an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <link.h>
#include <string>
#include <vector>

namespace outside_testing {

class TScratchFolder {
public:
    TScratchFolder()
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/outside-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    ~TScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    bool Empty() const { return std::filesystem::is_empty(path_); }

private:
    std::string path_;
};

// The objects mapped into this process from below folder, by the names
// dlopen was given.
inline int ObjectsMappedFrom(const std::string& folder)
{
    struct TSearch {
        std::string Prefix;
        int Count = 0;
    } search{folder + "/"};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto& s = *static_cast<TSearch*>(data);
            if (info->dlpi_name && std::string(info->dlpi_name).rfind(s.Prefix, 0) == 0)
                ++s.Count;
            return 0;
        },
        &search);
    return search.Count;
}

// The message of the error of type E that f throws; a test failure when
// it throws none or another.
template <class E, class F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "another error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

// An environment variable set for one test and put back after it.
class TEnvironmentSetting {
public:
    TEnvironmentSetting(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        if (old) {
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    TEnvironmentSetting(const TEnvironmentSetting&) = delete;
    TEnvironmentSetting& operator=(const TEnvironmentSetting&) = delete;
    ~TEnvironmentSetting()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

}  // namespace outside_testing
