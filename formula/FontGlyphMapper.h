// Translation of font-specific glyph codes to Unicode for documents that come
// from PDF files: (font name, code) -> glyph name -> Unicode code unit.
//
// A host whose characters carry a font's raw codes (no Unicode in the PDF)
// hands the PDF's path to Load. The mapper then runs kob's extractor (the
// Java class org.apache.pdfbox.ExtractText in kob-extract.jar, over Debian's
// PDFBox) in a Java VM that lives in the process from its first use to the
// end. The extractor writes every font's code-to-glyph-name table into a
// file; the mapper reads it, and reads the glyph lists that give each glyph
// name its Unicode value. Until then, and whenever anything on the way is
// missing, every code maps to itself.
//
// Files:
//   <library folder>/FormulaRes/pdfbox/  kob-extract.jar, glyphlist.txt and
//                                        additional_glyphlist.txt
//   <$TMPDIR or /tmp>/kob-glyphs-XXXXXX/codeToName.txt
//                                        the table, in a private folder made
//                                        for one Load and removed after it
//
// The table ("codeToName.txt", UTF-16LE) is a sequence of whitespace-
// separated tokens forming blocks: font name, font type ("PDType1Font" or
// "PDFont"; any other type is read and dropped), count, then count pairs of
// code and glyph name. A later block of a font replaces its earlier one.
//
// The Java VM library is bound with dlopen on first use, so the library
// loads and works without a Java runtime. Nothing here takes a lock: the
// first Load of the process (which creates the VM) must not overlap another.
#ifndef KOB_FORMULA_FONTGLYPHMAPPER_H
#define KOB_FORMULA_FONTGLYPHMAPPER_H

#include <cstdint>
#include <map>
#include <string>

// The JNI types of jni.h (its C++ definitions), so that only the bridge's
// source needs the JDK's headers.
struct JNIEnv_;
class _jthrowable;

class CQEVFontGlyphMapper {
public:
    CQEVFontGlyphMapper() = default;
    virtual ~CQEVFontGlyphMapper() { Clear(); }
    CQEVFontGlyphMapper(const CQEVFontGlyphMapper&) = delete;
    CQEVFontGlyphMapper& operator=(const CQEVFontGlyphMapper&) = delete;

    // Only the first call on a mapper does anything, whatever its outcome:
    // it keeps the path and marks the mapper loaded. A path whose text after
    // its last '.' does not begin with "pdf" (any case) stops there; a path
    // without '.' goes on. Then the extractor runs into a private folder, the
    // table is read, the glyph lists are read and the folder is removed.
    void Load(const std::wstring& strPdfPath);

    // The Unicode unit of the glyph the font draws for the code: its glyph
    // name from the Type 1 table, else from the general font table, looked
    // up in the glyph table. A code without a glyph name, or a glyph name
    // without a Unicode value, comes back unchanged.
    uint16_t MapCharCode(const std::wstring& strFontName, uint16_t nCode) const;

    // Frees the tables and the path.
    void Clear();

    // The folder, with its trailing '/', that holds the extractor's archive
    // and the glyph lists: FormulaRes/pdfbox/ in the library's own folder,
    // or "" when that folder cannot be found (then no extractor runs). Tests
    // point a mapper at another folder.
    std::string GetResourceFolder() const;
    void SetResourceFolder(const std::string& strFolder) { m_strResourceFolder = strFolder; }

    // Reads the table file into the two font tables (see the top of this
    // file). Reading stops at the first token that does not fit; what was
    // read until then stays. A missing file adds nothing.
    void ParseCodeToName(const std::string& strTablePath);
    // Empties the glyph table and reads "glyphlist.txt", then
    // "additional_glyphlist.txt" from the folder (ending in '/'); an entry
    // of the second replaces one of the first.
    void LoadGlyphLists(const std::string& strFolder);
    // Deletes the table file and the private folder that holds it.
    static void DeleteCodeToNameFile(const std::string& strTablePath);

    // The process-wide Java VM with the class path given: 0 when it exists
    // already (its class path is the one it was created with), 1 when it
    // has been created now, -1 when it cannot be had. A failure is
    // remembered and not retried: a process can create only one VM.
    static int CreateJavaVm(const std::string& strClassPath);
    // Writes the exception's toString on standard error as one line,
    // "Java Exception: ...", and clears the pending exception.
    static void ReportJavaException(JNIEnv_* pEnv, _jthrowable* pException);

protected:
    // Runs the extractor on the kept PDF path; it writes the table to
    // strTablePath. Tests replace it.
    virtual void RunExtractText(const std::string& strTablePath);

private:
    typedef std::map<std::wstring, std::map<int, std::wstring> > CodeToNameTable;

    void ReadGlyphList(const std::string& strPath);

    CodeToNameTable m_fontTable;        // fonts of the general kind
    CodeToNameTable m_type1Table;       // Type 1 fonts, asked first
    std::map<std::wstring, uint16_t> m_glyphTable;
    std::wstring m_strPdfPath;
    bool m_bLoaded = false;
    std::string m_strResourceFolder;    // "" for the library's own
};

#endif
