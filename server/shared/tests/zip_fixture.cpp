/*
 * Builds zip archives in memory with libzip and reads them back. build_zip writes the entries to a
 * buffer source and returns its bytes, which list_zip and read_zip_entry then open read-only.
 * list_zip turns each directory record into a ThemeEntryInfo without unpacking or judging it. A
 * failed condition passed to check throws, which ends the test that asked for the archive.
 */
#include "zip_fixture.hpp"

#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>

namespace tegul::theme::testing {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::string build_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // Whatever fails, the archive and its buffer go with it.
    struct Held {
        zip_source_t* buffer = nullptr;
        zip_t* archive = nullptr;
        ~Held() {
            if (archive) zip_discard(archive);
            if (buffer) zip_source_free(buffer);
        }
    } held;
    zip_source_t* buffer = held.buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    check(buffer, "zip buffer");
    // The archive takes over one reference and drops it when closed; this second one keeps the
    // written bytes readable afterwards.
    zip_source_keep(buffer);
    zip_t* archive = held.archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    check(archive, "zip open");

    for (const auto& entry : entries) {
        zip_int64_t index;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The bytes are not copied and are read only when zip_close writes the archive, so
            // entries must stay unchanged until then.
            zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            check(data, "zip entry source");
            index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
            // The archive owns the source only once the add succeeds, so a failed add has to free
            // it before check throws.
            if (index < 0) zip_source_free(data);
            check(index >= 0, "zip add");
            check(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.method, 0) == 0,
                  "zip method");
        }
        check(index >= 0, "zip add");
        auto at = static_cast<zip_uint64_t>(index);
        // The Unix file mode sits in the upper 16 bits of the external attributes; list_zip shifts
        // it back down to test for a link.
        if (entry.symlink)
            check(zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16) == 0,
                  "zip symlink");
        if (entry.encrypted)
            check(zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "senha-de-teste") == 0, "zip encryption");
    }
    check(zip_close(archive) == 0, "zip close");
    // A successful zip_close has freed the archive, so the destructor must not discard it again.
    // After a failed one it is still open, which is why this follows the check.
    held.archive = nullptr;

    check(zip_source_open(buffer) == 0, "zip reopen");
    zip_source_seek(buffer, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(buffer);
    zip_source_seek(buffer, 0, SEEK_SET);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    check(zip_source_read(buffer, bytes.data(), bytes.size()) == size, "zip read back");
    zip_source_close(buffer);
    return bytes;
}

// The archive reads straight from bytes, which must outlive it, and the caller has to discard it.
zip_t* open_for_reading(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    check(source, "zip source");
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    check(archive, "zip open for reading");
    return archive;
}

std::vector<ThemeEntryInfo> list_zip(std::string_view bytes) {
    zip_t* archive = open_for_reading(bytes);

    std::vector<ThemeEntryInfo> listing;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        check(zip_stat_index(archive, at, 0, &stat) == 0, "zip stat");
        ThemeEntryInfo info;
        // stat.name belongs to the archive, so it is copied before zip_discard.
        info.name = stat.name;
        info.compressed_size = stat.comp_size;
        info.size = stat.size;
        info.is_directory = info.name.ends_with('/') || info.name.ends_with('\\');
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The upper attribute bits are a Unix file mode only when the entry names Unix as its
        // system.
        if (zip_file_get_external_attributes(archive, at, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
            info.is_symlink = S_ISLNK(attributes >> 16);
        info.encrypted = stat.encryption_method != ZIP_EM_NONE;
        info.method = stat.comp_method == ZIP_CM_STORE     ? EntryMethod::stored
                      : stat.comp_method == ZIP_CM_DEFLATE ? EntryMethod::deflated
                                                           : EntryMethod::other;
        listing.push_back(std::move(info));
    }
    zip_discard(archive);
    return listing;
}

std::string read_zip_entry(std::string_view bytes, std::size_t index) {
    zip_t* archive = open_for_reading(bytes);
    zip_stat_t stat;
    check(zip_stat_index(archive, index, 0, &stat) == 0, "zip stat");
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    check(file, "zip entry open");
    std::string data(stat.size, '\0');
    // A short read counts as a failure, so a returned string has the full unpacked size.
    check(zip_fread(file, data.data(), data.size()) == static_cast<zip_int64_t>(data.size()), "zip entry read");
    zip_fclose(file);
    zip_discard(archive);
    return data;
}

}  // namespace tegul::theme::testing
