#include "payload/ExtractionState.h"

#include <algorithm>
#include <limits>

#include "payload/CompressCategory.h"
#include "payload/FileChecksum.h"
#include "payload/PathText.h"

namespace sv {
namespace {

// Little-endian fields of the buffered header, bounds-checked.
class HeaderReader {
public:
    explicit HeaderReader(const std::string& bytes, std::size_t offset) : bytes_(bytes), offset_(offset) {}

    std::uint64_t Number(std::size_t width) {
        Require(width);
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[offset_ + i])} << (8 * i);
        }
        offset_ += width;
        return value;
    }

    Utf16String Text() {
        const std::uint64_t length = Number(4);
        Require(length * 2);  // length < 2^32: no overflow
        Utf16String text(static_cast<std::size_t>(length), Utf16Char{});
        for (auto& unit : text) unit = static_cast<Utf16Char>(Number(2));
        return text;
    }

private:
    void Require(std::uint64_t count) const {
        if (count > bytes_.size() - offset_) RaiseCompressError(compress_errc::unexpected);
    }

    const std::string& bytes_;
    std::size_t offset_;
};

}  // namespace

std::vector<PayloadEntry> ParseEntryTable(const std::string& header) {
    if (header.size() < kArchivePrefixSize) RaiseCompressError(compress_errc::unexpected);
    HeaderReader reader(header, 8);
    const std::uint64_t count = reader.Number(4);
    if (count > kMaximumEntryCount || count > (header.size() - kArchivePrefixSize) / kMinimumRecordSize) {
        RaiseCompressError(compress_errc::unexpected);
    }
    std::vector<PayloadEntry> entries(static_cast<std::size_t>(count));
    for (auto& entry : entries) {
        entry.sourcePath = reader.Text();
        entry.destinationPath = reader.Text();
        entry.kind = static_cast<EntryKind>(reader.Number(4));
        entry.size = reader.Number(8);
        entry.crc = static_cast<std::uint32_t>(reader.Number(4));
    }
    return entries;
}

ExtractionState::ExtractionState(Utf16String installFolder, Utf16String samplesFolder, Utf16String tempFolder,
                                 PayloadObserver observer, PayloadFileSystem& fileSystem, LinkGuard* guard)
    : installFolder_(std::move(installFolder)),
      samplesFolder_(std::move(samplesFolder)),
      tempFolder_(std::move(tempFolder)),
      observer_(std::move(observer)),
      fileSystem_(fileSystem),
      ownGuard_(guard ? nullptr : std::make_unique<LinkGuard>(fileSystem)),
      guard_(guard ? guard : ownGuard_.get()) {}

ExtractionState::~ExtractionState() = default;

std::size_t ExtractionState::Write(const char* data, std::size_t size) {
    if (failed_) return size;
    try {
        return current_ == 0 ? WriteHeader(data, size) : WriteEntryData(data, size);
    } catch (...) {
        failed_ = true;
        throw;
    }
}

std::size_t ExtractionState::WriteHeader(const char* data, std::size_t size) {
    if (header_.size() < 8) {
        const std::size_t take = std::min<std::size_t>(size, 8 - header_.size());
        header_.append(data, take);
        if (header_.size() == 8) {
            headerSize_ = HeaderReader(header_, 0).Number(8);
            if (headerSize_ < kArchivePrefixSize || headerSize_ > kMaximumHeaderSize) {
                RaiseCompressError(compress_errc::unexpected);
            }
        }
        return take;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, headerSize_ - header_.size()));
    header_.append(data, take);
    if (header_.size() == headerSize_) ReadTable();
    return take;
}

void ExtractionState::ReadTable() {
    entryTable_ = ParseEntryTable(header_);
    std::string().swap(header_);
    for (auto& entry : entryTable_) {
        const Utf16String folder = ResolveDestination(entry.destinationPath);
        entry.destinationPath = path_text::Join(folder, path_text::FileName(entry.sourcePath));
    }
    std::uint64_t total = headerSize_;
    for (const auto& entry : entryTable_) {
        if (entry.size > std::numeric_limits<std::uint64_t>::max() - total) {
            RaiseCompressError(compress_errc::unexpected);
        }
        total += entry.size;
    }
    position_ = headerSize_;
    total_ = total;
    Notify(notification::progress{position_, total_}, true);
    current_ = 1;
}

std::size_t ExtractionState::WriteEntryData(const char* data, std::size_t size) {
    if (current_ - 1 >= entryTable_.size()) RaiseCompressError(compress_errc::unexpected);  // surplus data
    const PayloadEntry& entry = entryTable_[current_ - 1];
    if (!entryOpen_) {
        // Before the rules or the journal act on the destination (grant, adopt, back up).
        guard_->Check(entry.destinationPath);
        const auto answer = observer_(notification{notification::file_begin{entry}});
        if (answer == notification::abort) RaiseCompressError(compress_errc::interrupted);
        remaining_ = entry.size;
        entryOpen_ = true;
        skipping_ = answer == notification::skip;
        if (!skipping_) OpenEntryFile(entry.destinationPath);
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
    if (!skipping_ && take != 0) output_->Write(data, take);
    remaining_ -= take;
    position_ += take;
    Notify(notification::progress{position_, total_}, true);
    if (remaining_ == 0) {
        if (!skipping_) {
            output_->Close();
            output_.reset();
            if (FileChecksum(fileSystem_, entry.destinationPath) != entry.crc) {
                RaiseCompressError(compress_errc::invalid_checksum);
            }
            Notify(notification::file_end{entry}, true);
        }
        ++current_;
        entryOpen_ = false;
        skipping_ = false;
    }
    return take;
}

void ExtractionState::CompleteTrailingEmptyEntries() {
    if (failed_ || current_ == 0) return;
    try {
        while (!entryOpen_ && current_ - 1 < entryTable_.size() && entryTable_[current_ - 1].size == 0) {
            WriteEntryData(nullptr, 0);
        }
    } catch (...) {
        failed_ = true;
        throw;
    }
}

void ExtractionState::OpenEntryFile(const Utf16String& path) {
    guard_->Check(path);
    fileSystem_.PrepareDestination(path);
    guard_->Check(path);  // the folders created meanwhile included
    SecureSharedFolders(path_text::Parent(path));
    output_ = fileSystem_.CreateOutputFile(path);
}

void ExtractionState::Notify(notification::event_type event, bool abortable) {
    const auto answer = observer_(notification{std::move(event)});
    if (abortable && answer == notification::abort) RaiseCompressError(compress_errc::interrupted);
}

}  // namespace sv
