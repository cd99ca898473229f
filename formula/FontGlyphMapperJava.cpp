// The glyph-name mapper's Java side: the process-wide VM and the run of the
// extractor in it.
//
// The VM library is opened with dlopen on first use, never linked, so that
// the library loads without a Java runtime. The VM is made once per process
// and never destroyed (a process cannot make a second one); a failure to
// make it is remembered. Its class path is fixed, and nothing on it comes
// from the working folder:
//
//   <resource folder>/kob-extract.jar     kob's extractor, first: pdfbox.jar
//   /usr/share/java/pdfbox.jar            holds PDFBox's own class of the
//   /usr/share/java/fontbox.jar           same name, whose usage path calls
//   /usr/share/java/commons-logging.jar   System.exit and would end the host
//
// Before calling main, the bridge checks that the class it found carries
// kob's marker, so PDFBox's class never runs. "-Xrs" keeps the host's
// SIGINT, SIGTERM, SIGHUP and SIGQUIT from Java's shutdown handling; the VM
// sets the process locale from the environment while it starts, and the
// host's locale is put back afterwards.
#include "formula/FontGlyphMapper.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <jni.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/StringUtil.h"

namespace {

const char kExtractorClass[] = "org/apache/pdfbox/ExtractText";
const char kExtractorMarker[] = "KOB_EXTRACTOR";
const char kExtractorJar[] = "kob-extract.jar";
const char* const kSystemJars[] = {"/usr/share/java/pdfbox.jar", "/usr/share/java/fontbox.jar",
                                   "/usr/share/java/commons-logging.jar"};
// Debian's default JDK; 64-bit JDKs have only the server VM.
const char kDefaultJvmLibrary[] = "/usr/lib/jvm/default-java/lib/server/libjvm.so";

JavaVM* g_pJavaVm = nullptr;
bool g_bJavaVmFailed = false;

typedef jint(JNICALL* CreateJavaVmFunction)(JavaVM**, void**, void*);

bool IsFile(const std::string& strPath)
{
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// $JAVA_HOME's VM when it has one, else the system's default.
std::string JvmLibraryPath()
{
    const char* szHome = std::getenv("JAVA_HOME");
    if (szHome != nullptr && szHome[0] != '\0') {
        const std::string strPath = std::string(szHome) + "/lib/server/libjvm.so";
        if (IsFile(strPath))
            return strPath;
    }
    return kDefaultJvmLibrary;
}

// Java resolves a relative path against the working folder it saw at its
// start, which the host may have left since.
std::wstring AbsolutePath(const std::wstring& strPath)
{
    if (!strPath.empty() && strPath[0] == L'/')
        return strPath;
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return strPath;
        buffer.resize(buffer.size() * 2);
    }
    std::wstring strFolder = Utf8ToWString(buffer.data());
    if (strFolder.empty() || strFolder.back() != L'/')
        strFolder.push_back(L'/');
    return strFolder + strPath;
}

// A Java string of the UTF-16 units (NewStringUTF would take modified UTF-8,
// in which characters beyond the BMP are not valid).
jstring NewJavaString(JNIEnv* pEnv, const std::wstring& str)
{
    std::vector<jchar> units(str.begin(), str.end());
    return pEnv->NewString(units.data(), static_cast<jsize>(units.size()));
}

// The calling thread's JNI environment for the length of one run: a thread
// that was not attached is attached and detached again; one that was stays
// attached. The run's local references go with a frame of their own.
class CJavaThread {
public:
    explicit CJavaThread(JavaVM* pVm) : m_pVm(pVm)
    {
        void* pEnv = nullptr;
        const jint nStatus = pVm->GetEnv(&pEnv, JNI_VERSION_1_6);
        if (nStatus == JNI_EDETACHED) {
            if (pVm->AttachCurrentThread(&pEnv, nullptr) != JNI_OK)
                return;
            m_bAttached = true;
        } else if (nStatus != JNI_OK) {
            return;   // the VM does not offer this JNI version
        }
        JNIEnv* pJni = static_cast<JNIEnv*>(pEnv);
        if (pJni->PushLocalFrame(32) == JNI_OK)
            m_pEnv = pJni;
        else
            pJni->ExceptionClear();
    }
    ~CJavaThread()
    {
        if (m_pEnv != nullptr)
            m_pEnv->PopLocalFrame(nullptr);
        if (m_bAttached)
            m_pVm->DetachCurrentThread();
    }
    CJavaThread(const CJavaThread&) = delete;
    CJavaThread& operator=(const CJavaThread&) = delete;

    // Null when the thread could not be had.
    JNIEnv* Env() const { return m_pEnv; }

private:
    JavaVM* m_pVm;
    JNIEnv* m_pEnv = nullptr;
    bool m_bAttached = false;
};

// The extractor's main, or null (nothing pending) when the class is not
// there, is not kob's, or has no main.
jmethodID FindExtractorMain(JNIEnv* pEnv, jclass* pClass)
{
    jclass cls = pEnv->FindClass(kExtractorClass);
    if (cls == nullptr) {
        CQEVFontGlyphMapper::ReportJavaException(pEnv, pEnv->ExceptionOccurred());
        return nullptr;
    }
    if (pEnv->GetStaticFieldID(cls, kExtractorMarker, "Z") == nullptr) {
        pEnv->ExceptionClear();
        std::fputs("kob: the class org.apache.pdfbox.ExtractText on the class path is not kob's extractor "
                   "(kob-extract.jar is missing); the glyph names of PDF fonts are not read\n",
                   stderr);
        return nullptr;
    }
    jmethodID main = pEnv->GetStaticMethodID(cls, "main", "([Ljava/lang/String;)V");
    if (main == nullptr) {
        pEnv->ExceptionClear();
        return nullptr;
    }
    *pClass = cls;
    return main;
}

}  // namespace

int CQEVFontGlyphMapper::CreateJavaVm(const std::string& strClassPath)
{
    if (g_pJavaVm != nullptr)
        return 0;
    if (g_bJavaVmFailed)
        return -1;
    g_bJavaVmFailed = true;   // until the VM is there

    const std::string strLibrary = JvmLibraryPath();
    void* pLibrary = dlopen(strLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    CreateJavaVmFunction pCreate =
        pLibrary ? reinterpret_cast<CreateJavaVmFunction>(dlsym(pLibrary, "JNI_CreateJavaVM")) : nullptr;
    if (pCreate == nullptr) {
        const char* szError = dlerror();
        std::fprintf(stderr, "kob: no Java VM (%s); the glyph names of PDF fonts are not read\n",
                     szError ? szError : strLibrary.c_str());
        if (pLibrary)
            dlclose(pLibrary);
        return -1;
    }

    std::string strOptionClassPath = "-Djava.class.path=" + strClassPath;
    char szMaxHeap[] = "-Xmx300m", szStartHeap[] = "-Xms300m", szNoSignals[] = "-Xrs";
    JavaVMOption options[4] = {};
    options[0].optionString = &strOptionClassPath[0];
    options[1].optionString = szMaxHeap;
    options[2].optionString = szStartHeap;
    options[3].optionString = szNoSignals;
    JavaVMInitArgs args = {};
    args.version = JNI_VERSION_1_6;
    args.nOptions = 4;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;

    const char* szLocale = std::setlocale(LC_ALL, nullptr);
    const std::string strLocale = szLocale ? szLocale : "C";
    JavaVM* pVm = nullptr;
    void* pEnv = nullptr;
    const jint nCreated = pCreate(&pVm, &pEnv, &args);
    std::setlocale(LC_ALL, strLocale.c_str());
    if (nCreated != JNI_OK || pVm == nullptr)
        return -1;   // the VM has said why on standard error
    // Creation attached this thread; each run attaches the thread it runs
    // on, so that no host thread is left attached.
    pVm->DetachCurrentThread();
    g_pJavaVm = pVm;
    g_bJavaVmFailed = false;
    return 1;
}

void CQEVFontGlyphMapper::ReportJavaException(JNIEnv_* pEnv, _jthrowable* pException)
{
    pEnv->ExceptionClear();
    if (pException == nullptr)
        return;
    std::wstring strText;
    jclass cls = pEnv->GetObjectClass(pException);
    jmethodID toString = cls ? pEnv->GetMethodID(cls, "toString", "()Ljava/lang/String;") : nullptr;
    jstring jText = toString ? static_cast<jstring>(pEnv->CallObjectMethod(pException, toString)) : nullptr;
    if (jText != nullptr && !pEnv->ExceptionCheck()) {
        const jsize nLength = pEnv->GetStringLength(jText);
        const jchar* pUnits = pEnv->GetStringChars(jText, nullptr);
        if (pUnits != nullptr) {
            strText.assign(pUnits, pUnits + nLength);
            pEnv->ReleaseStringChars(jText, pUnits);
        }
    }
    pEnv->ExceptionClear();
    if (jText)
        pEnv->DeleteLocalRef(jText);
    if (cls)
        pEnv->DeleteLocalRef(cls);
    // One line, whatever the message holds.
    for (wchar_t& c : strText)
        if (c == L'\n' || c == L'\r' || c == L'\t')
            c = L' ';
    std::fprintf(stderr, "Java Exception: %s\n", WStringToUtf8(strText).c_str());
}

void CQEVFontGlyphMapper::RunExtractText(const std::string& strTablePath)
{
    const std::string strFolder = GetResourceFolder();
    if (strFolder.empty())
        return;   // no folder of the library's, so no extractor
    std::string strClassPath = strFolder + kExtractorJar;
    for (const char* szJar : kSystemJars)
        strClassPath += std::string(":") + szJar;
    if (CreateJavaVm(strClassPath) < 0)
        return;

    CJavaThread thread(g_pJavaVm);
    JNIEnv* pEnv = thread.Env();
    if (pEnv == nullptr)
        return;
    jclass cls = nullptr;
    jmethodID main = FindExtractorMain(pEnv, &cls);
    if (main == nullptr)
        return;

    // "-force PDF TEXT -encoding Unicode -ignoreBeads TABLE". The text output
    // is the PDF path with the text after its last '.' replaced by "txt"; the
    // extractor does not write it.
    const std::wstring strPdf = AbsolutePath(m_strPdfPath);
    const size_t nDot = strPdf.rfind(L'.');
    const std::wstring strText = nDot == std::wstring::npos ? L"txt" : strPdf.substr(0, nDot + 1) + L"txt";
    const std::wstring arguments[7] = {L"-force",      strPdf, strText, L"-encoding", L"Unicode",
                                       L"-ignoreBeads", Utf8ToWString(strTablePath.c_str())};
    jclass stringClass = pEnv->FindClass("java/lang/String");
    jobjectArray array = stringClass ? pEnv->NewObjectArray(7, stringClass, nullptr) : nullptr;
    for (int i = 0; array != nullptr && i < 7; ++i) {
        jstring jArgument = NewJavaString(pEnv, arguments[i]);
        if (jArgument == nullptr)
            array = nullptr;
        else
            pEnv->SetObjectArrayElement(array, i, jArgument);
        pEnv->DeleteLocalRef(jArgument);
    }
    if (array != nullptr)
        pEnv->CallStaticVoidMethod(cls, main, array);
    if (pEnv->ExceptionCheck())
        ReportJavaException(pEnv, pEnv->ExceptionOccurred());
}
