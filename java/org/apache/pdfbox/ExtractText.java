/*
 * kob's code-to-glyph-name extractor.
 *
 * The library calls org.apache.pdfbox.ExtractText.main through JNI with seven
 * arguments:
 *
 *     -force PDF TEXT -encoding Unicode -ignoreBeads TABLE
 *
 * and reads TABLE afterwards: for every font of the document's pages, and of
 * the form XObjects those pages draw, one block of whitespace-separated
 * tokens
 *
 *     name type count code glyph-name code glyph-name ...
 *
 * in UTF-16LE without a byte-order mark. type is "PDType1Font" for a Type 1
 * font and "PDFont" for any other; the pairs are the font encoding's codes
 * and glyph names (".notdef" left out), count 0 for a font without a simple
 * encoding (Type 0, CID). A font is written once, however many pages use
 * it. Names that would not stay one token are left out.
 *
 * pdfbox.jar holds a class of the same name, PDFBox's own text extractor,
 * whose usage path calls System.exit and would end the host process. This
 * class comes first on the library's class path and carries the marker
 * KOB_EXTRACTOR, which the library checks before it calls main; it never
 * calls System.exit. TEXT is taken but not written: the library never
 * reads the text, and a file beside the user's PDF could replace one of
 * theirs. An encrypted document gives an empty table (decryption would need
 * Bouncy Castle, which is not on the class path).
 */
package org.apache.pdfbox;

import java.io.BufferedWriter;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.Map;
import java.util.Set;
import java.util.TreeMap;
import java.util.logging.Level;
import java.util.logging.Logger;

import org.apache.pdfbox.encoding.Encoding;
import org.apache.pdfbox.pdmodel.PDDocument;
import org.apache.pdfbox.pdmodel.PDPage;
import org.apache.pdfbox.pdmodel.PDResources;
import org.apache.pdfbox.pdmodel.font.PDFont;
import org.apache.pdfbox.pdmodel.font.PDType1Font;
import org.apache.pdfbox.pdmodel.graphics.xobject.PDXObject;
import org.apache.pdfbox.pdmodel.graphics.xobject.PDXObjectForm;

public final class ExtractText {
    /** Tells the library that this is its own extractor, not PDFBox's. */
    public static final boolean KOB_EXTRACTOR = true;

    private static final String[] FLAGS = {"-force", null, null, "-encoding", "Unicode", "-ignoreBeads", null};

    // PDFBox reports what it finds odd in a document through commons-logging,
    // which writes to the host's standard error; the table does not need it.
    // The loggers are kept here so that their level is not lost with them.
    private static final Logger[] QUIET = {Logger.getLogger("org.apache.pdfbox"), Logger.getLogger("org.apache.fontbox")};

    private ExtractText() {
    }

    public static void main(String[] args) throws IOException {
        if (!hasArguments(args)) {
            System.err.println("usage: ExtractText -force PDF TEXT -encoding Unicode -ignoreBeads TABLE");
            return;
        }
        for (Logger logger : QUIET)
            logger.setLevel(Level.OFF);
        File table = new File(args[6]);
        File folder = table.getAbsoluteFile().getParentFile();
        if (folder != null)
            folder.mkdirs();
        PDDocument document = PDDocument.load(new File(args[1]));
        try (Writer out = new BufferedWriter(new OutputStreamWriter(new FileOutputStream(table), StandardCharsets.UTF_16LE))) {
            if (!document.isEncrypted())
                new TableWriter(out).writeDocument(document);
        } finally {
            document.close();
        }
    }

    // The seven arguments, with the flags at their places.
    private static boolean hasArguments(String[] args) {
        if (args == null || args.length != FLAGS.length)
            return false;
        for (int i = 0; i < FLAGS.length; ++i) {
            if (args[i] == null || (FLAGS[i] != null && !FLAGS[i].equals(args[i])))
                return false;
        }
        return true;
    }

    // True for a name that stays one token of the table and is not empty.
    static boolean isToken(String s) {
        if (s == null || s.isEmpty())
            return false;
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            if (Character.isWhitespace(c) || Character.isSpaceChar(c) || c == 0)
                return false;
        }
        return true;
    }

    private static final class TableWriter {
        private final Writer out;
        // Fonts and resource dictionaries already visited, by identity: a
        // font shared by many pages is written once, and a form that draws
        // itself does not recurse for ever.
        private final Set<Object> fonts = Collections.newSetFromMap(new IdentityHashMap<>());
        private final Set<Object> resources = Collections.newSetFromMap(new IdentityHashMap<>());

        TableWriter(Writer out) {
            this.out = out;
        }

        void writeDocument(PDDocument document) throws IOException {
            for (Object page : document.getDocumentCatalog().getAllPages())
                writeResources(((PDPage) page).findResources());
        }

        private void writeResources(PDResources res) throws IOException {
            if (res == null || !resources.add(res.getCOSObject()))
                return;
            Map<String, PDFont> pageFonts = res.getFonts();
            if (pageFonts != null) {
                for (PDFont font : new TreeMap<>(pageFonts).values())
                    writeFont(font);
            }
            Map<String, PDXObject> xobjects = res.getXObjects();
            if (xobjects != null) {
                for (PDXObject xobject : new TreeMap<>(xobjects).values()) {
                    if (xobject instanceof PDXObjectForm)
                        writeResources(((PDXObjectForm) xobject).getResources());
                }
            }
        }

        private void writeFont(PDFont font) throws IOException {
            if (font == null || !fonts.add(font.getCOSObject()))
                return;
            String name = font.getBaseFont();
            if (!isToken(name))
                return;
            Map<Integer, String> pairs = new TreeMap<>();
            Encoding encoding = font.getFontEncoding();
            if (encoding != null) {
                for (Map.Entry<Integer, String> e : encoding.getCodeToNameMap().entrySet()) {
                    if (e.getKey() != null && isToken(e.getValue()) && !".notdef".equals(e.getValue()))
                        pairs.put(e.getKey(), e.getValue());
                }
            }
            StringBuilder block = new StringBuilder();
            block.append(name).append(' ').append(font instanceof PDType1Font ? "PDType1Font" : "PDFont")
                    .append(' ').append(pairs.size());
            for (Map.Entry<Integer, String> e : pairs.entrySet())
                block.append(' ').append(e.getKey()).append(' ').append(e.getValue());
            block.append('\n');
            out.write(block.toString());
        }
    }
}
