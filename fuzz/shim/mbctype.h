#pragma once
// Stands for the Windows C runtime's <mbctype.h> in the native fuzz build, and
// only there: the runtime's current multibyte code page, as the table of its
// lead bytes. Written from the functions' documented behaviour; it knows code
// page 932 (lead bytes 0x81-0x9F and 0xE0-0xFC) and takes any other code page
// as single-byte, which is all the fuzz targets ask of it.

namespace vantik_fuzz_shim {

struct LeadByteTable {
    int codePage = 0;
    bool isLead[256] = {};
};

inline LeadByteTable& CurrentTable() {
    static LeadByteTable table;
    return table;
}

}  // namespace vantik_fuzz_shim

inline int _setmbcp(int codePage) {
    vantik_fuzz_shim::LeadByteTable& table = vantik_fuzz_shim::CurrentTable();
    table.codePage = codePage;
    for (int byte = 0; byte < 256; ++byte) {
        table.isLead[byte] = codePage == 932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
    }
    return 0;
}

inline int _getmbcp() { return vantik_fuzz_shim::CurrentTable().codePage; }

inline int _ismbblead(unsigned int byte) { return byte < 256 && vantik_fuzz_shim::CurrentTable().isLead[byte]; }
