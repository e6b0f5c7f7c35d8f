// The manifest's text: what it records comes back whole, whatever a host path holds, and a text
// that is not a whole manifest is refused rather than half read.
#include "launcher/manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

// A 64-character lowercase hex digest that the parser accepts in the sha256 field.
constexpr char kHash[] = "0d3d5403f4c87a024678664dadc1707fa7373130c6bead8c92782faf877afe73";

// The drive roots and host paths hold a tab, a backslash, a newline and a carriage return. They
// all come back unchanged, so the format escapes them rather than letting them split fields or
// lines. Config, entry and icon items have no DOS path.
TEST(Manifest, EveryEntryComesBackWhole) {
    Manifest manifest;
    manifest.drives = {{'C', "/home/a b/drive\tc"}, {'E', "/srv/back\\slash\nline"}};
    manifest.items = {
        {ManifestKind::kDirectory, "C:\\GAMES", "/home/a b/drive\tc/GAMES", 0, ""},
        {ManifestKind::kFile, "C:\\GAMES\\PATH.MV", "/home/a b/drive\tc/GAMES/PATH.MV", 4, kHash},
        {ManifestKind::kConfig, "", "/h/.config/morvante/game.conf", 286, kHash},
        {ManifestKind::kEntry, "", "/h/.local/share/applications/morvante.desktop", 224, kHash},
        {ManifestKind::kIcon, "", "/h/icons/hicolor/32x32/apps/morvante.png\r", 1844, kHash},
    };
    Manifest back;
    std::string error;
    ASSERT_TRUE(ParseManifest(FormatManifest(manifest), &back, &error)) << error;
    ASSERT_EQ(back.drives.size(), 2u);
    EXPECT_EQ(back.drives[0].root, manifest.drives[0].root);
    EXPECT_EQ(back.drives[1].root, manifest.drives[1].root);
    EXPECT_EQ(back.drives[1].letter, 'E');
    ASSERT_EQ(back.items.size(), manifest.items.size());
    for (size_t i = 0; i < back.items.size(); ++i) {
        EXPECT_EQ(back.items[i].kind, manifest.items[i].kind) << i;
        EXPECT_EQ(back.items[i].dosPath, manifest.items[i].dosPath) << i;
        EXPECT_EQ(back.items[i].hostPath, manifest.items[i].hostPath) << i;
        EXPECT_EQ(back.items[i].size, manifest.items[i].size) << i;
        EXPECT_EQ(back.items[i].sha256, manifest.items[i].sha256) << i;
    }
}

TEST(Manifest, AnythingButAWholeManifestIsRefused) {
    const std::string head = "morvante-install manifest 1\n";
    const std::string hash = kHash;
    // Each text fails for one reason: empty, wrong version, lowercase drive letter, missing field,
    // non-numeric size with a short hash, a bad hash, an empty host path, an unknown escape, or an
    // unknown kind.
    const char* cases[] = {
        "",
        "morvante-install manifest 2\n",
        "drive\tc\t/c\n",
        "drive\tC\n",
        "file\tC:\\\\X\t4\t/c/X\n",
        "file\tC:\\\\X\tfour\t0d3d\t/c/X\n",
        "config\t4\tNOTAHASH\t/h/x.conf\n",
        "dir\tC:\\\\X\t\n",
        "dir\tC:\\\\X\t/c/X\\q\n",  // an escape that means nothing
        "link\t/c/X\n",
    };
    for (const char* lines : cases) {
        Manifest manifest;
        std::string error;
        // Texts that are empty or start with "morvante" are tested as they are; every other case
        // is a line put after a valid header.
        std::string text = std::string(lines).rfind("morvante", 0) == 0 || *lines == '\0'
                               ? std::string(lines)
                               : head + lines;
        EXPECT_FALSE(ParseManifest(text, &manifest, &error)) << lines;
    }
    Manifest manifest;
    std::string error;
    // The accepted line shows the field order (kind, DOS path, size, hash, host path), and that a
    // doubled backslash in the text is the escape for one backslash.
    EXPECT_TRUE(ParseManifest(head + "file\tC:\\\\X\t4\t" + hash + "\t/c/X\n", &manifest, &error))
        << error;
}

TEST(Manifest, WrittenWholeAndHashedAsSha256) {
    TempDir dir;
    std::string file = dir.path() + "/abc";
    std::ofstream(file) << "abc";
    uint64_t size = 0;
    std::string sha256;
    // Both the byte count and the digest of the three-byte file "abc" are checked.
    ASSERT_TRUE(HashFile(file, &size, &sha256));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    Manifest manifest;
    manifest.drives = {{'C', "/c"}};
    // The test never creates "sub", so WriteManifest must create the missing parent folder. What
    // it writes must equal FormatManifest byte for byte.
    std::string path = dir.path() + "/sub/install.manifest";
    std::string error;
    ASSERT_TRUE(WriteManifest(path, manifest, &error)) << error;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, FormatManifest(manifest));
}

}  // namespace
