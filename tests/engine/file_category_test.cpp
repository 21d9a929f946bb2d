#include "engine/file_category.hpp"

#include <cctype>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace pairloom::engine {
namespace {

std::string category_of_path(const std::string& path) {
  const auto extension = file_extension(path);
  return std::string(category_of_extension(extension ? *extension : ""));
}

TEST(FileExtension, TakesTheTextAfterTheLastDotOfTheFinalComponent) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/home/a/photo.JPG", "JPG"},
      {"/home/a/a.tar.gz", "gz"},
      {"/home/a/archive.", ""},
      {"/home/a/.gitignore", std::nullopt},
      {"/home/a/Makefile", std::nullopt},
      {"/home/a/project.gitignore", "gitignore"},
      {"/home/a.d/noext", std::nullopt},
      {"/home/a/file.txt/", "txt"},
      {"/home/a/..", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"name.\xff", "\xEF\xBF\xBD"},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(file_extension(path), extension) << path;
}

TEST(CategoryOfExtension, SortsFilesByExtensionAloneIgnoringCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"photo.JPG", "Images"},
      {"movie.TS", "Videos"},
      {"setup.BIN", "Archives"},
      {"notes.Key", "Documents"},
      {".gitignore", "Other"},
      {"project.gitignore", "Developer"},
      {"Makefile", "Other"},
      {"build.makefile", "Developer"},
      {"archive.", "Other"},
      {"plain", "Other"},
      {"recording.dvr-ms", "Videos"},
      {"a.tar.gz", "Archives"},
      {"x.psd", "Images"},
      {"x.psd1", "Developer"},
      {"x.bak", "Databases"},
      {"x.cat", "Databases"},
      {"x.dat", "Databases"},
      {"x.a", "Executables"},
      {"x.o", "Executables"},
      {"x.xcworkspacedata", "Developer"},
      {"x.mbox", "Emails"},
      {"x.flac", "Audio"},
      {"x.\xE2\x84\xAA"
       "ey",
       "Documents"},  // the Kelvin sign lower-cases to k
      {"x.XCWORKSPACEDATA", "Developer"},
      {"x.abcdefghijklmnop", "Other"},  // 16 characters
  };
  for (const auto& [path, category] : cases) EXPECT_EQ(category_of_path(path), category) << path;
}

TEST(CategoryOfExtension, MapsEveryTableEntryAndNothingElse) {
  struct CategoryEntries {
    const char* category;
    std::size_t count;
    const char* extensions;
  };
  const CategoryEntries table[] = {
      {"Documents", 91,
       "azw cbr cbz csv dif doc dot dvi fb2 fdf key kpf lit lwp mcw mpp odf odg odp ods "
       "odt oth pct pdf pot pps ppt pub qpw rtf sam slk sti stw sxc sxd sxf sxg sxi sxm "
       "sxw tex tsv txt uof uop uos uot vsd wb1 wb2 wb3 wk1 wk3 wk4 wks wpd wps xls xlt "
       "xps azw3 djvu docm docx dotm dotx epub indd mobi oxps potm potx ppsm ppsx pptm "
       "pptx sldm sldx texi vsdx xfdf xlsb xlsm xlsx xltm xltx latex pages ibooks "
       "numbers "},
      {"Images", 89,
       "ai bw ani arw bmp bpg cdr cr2 cr3 cur cut dcx dds dib djv dng eps exr fit fts "
       "gif hdp hdr icb ico int j2c j2k jng jp2 jpc jpf jpg jpm jpx jxr koa kra mac mng "
       "nef ora orf pal pam pbm pcd pcx pdn pef pgm pic png pnm ppm psd qti raf raw rgb "
       "rle rw2 sai sgi sr2 svg tga thm tif vda vst wdp xbm xcf xpm avif fits flif heic "
       "heif icns inta jpeg jpg2 pict qtif rgba tiff webp "},
      {"Videos", 49,
       "qt ts 3g2 3gp amv asf avi bik drc f4a f4b f4p f4v flv ifo m4v mkv mov mp4 mpe "
       "mpg mpv mts mxf nsv ogv roq smk svi vob vp8 vp9 wmv wtv yuv divx gifv h264 h265 "
       "hevc m2ts mpeg rmvb webm xvid dnxhd dvr-ms prores theora "},
      {"Audio", 51,
       "au it ra rm wv xm aac act aif amr ape awb cda dff dsf dss gsm kar m4a m4b m4p "
       "m4r mid mo3 mod mp3 mtm ofr ofs oga ogg pcm rmi s3m shn snd spx stm tak tta umx "
       "vox wav wma aifc aiff alac flac midi opus sacd "},
      {"Archives", 51,
       "z 7z bh bz gz lz tz xz ace alz arj bin bz2 cab cpt ear egg esd fat hqx iso jar "
       "lha lzh lzo pak pk3 pk4 rar sea sit swm tar taz tgz txz uue vdi vhd vpk war wim "
       "xar zip cpio lzma sitx tbz2 vhdx vmdk qcow2 "},
      {"Executables", 45,
       "a o ax ko sh so aab apk app bat cmd com cpl crx deb dll dmg drv elf exe hta ipa "
       "jse msc msi msp mst ocx out pkg ps1 rpm run scr sys vbe vbs vxd wsf wsh xap xpi "
       "dylib gadget appimage "},
      {"Databases", 47,
       "db fp abs ary bak cat cdb dat dbf dmp dta egt fdb fp3 fp5 fp7 frm gdb ibd ldf "
       "mdb mdf myd myi ndf nsf nv2 odb pan pdb pdm qba qbb qbw qbx qvd rpd sdb sdf sql "
       "udl wdb qbmb accdb fmp12 sqlite sqlite3 "},
      {"Emails", 11, "bks dbx edb eml mbx msg oab ost pst vcf mbox "},
      {"Developer", 122,
       "c h m r s t cc cs ex fs go hh jl js kt md mk mm pl pm py rb rs sc vb asm bzl cfg "
       "clj cpp css cxx edn elm env erb erl exs fsi fsx gql hpp hrl htm hxx ini jsx ktm "
       "kts lua nib php pod pom pri pro pyc pyo rmd sbt sln suo tsx vba vue xib xml yml "
       "zsh bash cljc cljs conf dart fish html java json lock php3 php4 php5 php7 phps "
       "psd1 psm1 rlib toml user yaml bazel class cmake ninja phtml scala swift config "
       "csproj fsproj gradle groovy svelte vbproj babelrc filters graphql pbxproj "
       "vcxproj eslintrc jsconfig makefile markdown tsconfig gitignore npmignore "
       "dockerfile prettierrc properties storyboard editorconfig xcworkspacedata "},
  };
  std::size_t total = 0;
  for (const auto& entry : table) {
    std::istringstream words(entry.extensions);
    std::vector<std::string> extensions{std::istream_iterator<std::string>(words), {}};
    EXPECT_EQ(extensions.size(), entry.count) << entry.category;
    for (const auto& extension : extensions) {
      EXPECT_EQ(category_of_extension(extension), entry.category) << extension;
      std::string upper = extension;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_EQ(category_of_extension(upper), entry.category) << upper;
    }
    total += extensions.size();
  }
  EXPECT_EQ(total, 556u);
  EXPECT_EQ(category_of_extension(""), "Other");
  EXPECT_EQ(category_of_extension("jpgx"), "Other");
}

TEST(FileTypeFilter, ScanTimeRuleKeepsListedCategoriesOrAll) {
  const std::vector<std::string> images = {"Images"};
  const std::vector<std::string> all = {"Images", "all"};
  const std::vector<std::string> capital_all = {"All"};
  const std::vector<std::string> lower_images = {"images"};
  const std::vector<std::string> empty;
  EXPECT_TRUE(filter_keeps_category(images, "Images"));
  EXPECT_FALSE(filter_keeps_category(images, "Videos"));
  EXPECT_TRUE(filter_keeps_category(all, "Other"));
  EXPECT_FALSE(filter_keeps_category(capital_all, "Other"));
  EXPECT_FALSE(filter_keeps_category(lower_images, "Images"));
  EXPECT_FALSE(filter_keeps_category(empty, "Images"));
}

}  // namespace
}  // namespace pairloom::engine
