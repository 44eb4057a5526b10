#pragma once

#include <cstddef>

namespace kinfolio {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + size)
// with transparent huge pages. Only a hint: it changes no contents and is
// ignored where the kernel does not support it. Worth it for buffers of tens
// of megabytes that are written once (the backup reply): on virtual machines
// a first touch of every 4 KiB page costs more than writing the text.
void advise_huge_pages(void* data, std::size_t size);

// Overwrites [data, data + size) with zeros and gives the whole pages inside
// it back to the kernel, which maps zeros there again when they are next
// touched: for the unused end of a large buffer that is kept (a document
// opened inside the text it came in). Where the kernel refuses, the zeros
// stay written.
void wipe_and_give_back(char* data, std::size_t size);

}  // namespace kinfolio
