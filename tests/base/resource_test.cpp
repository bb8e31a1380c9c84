#include <gtest/gtest.h>

#include <string>

#include "base/names.h"
#include "base/paths.h"
#include "base/resource.h"
#include "support/tempdir.h"

namespace {

// A resource that frees itself when it goes, as the library's resources do.
class SelfDeleting : public GSResource {
public:
    explicit SelfDeleting(int* deleted) : deleted_(deleted) {}
    ~SelfDeleting() override { ++*deleted_; }
    bool Remove() override {
        if (!GSResource::Remove()) return false;
        delete this;
        return true;
    }

private:
    int* deleted_;
};

class Resources : public testing::Test {
protected:
    TempDir dir{true};
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        dir.MakeDir("Fonts");
    }
};

TEST_F(Resources, RegisterRecordsThePathAndFindResourceFindsIt) {
    GSResource a;
    a.Register("Fonts\\Small.gsf");
    EXPECT_EQ(a.refs, 1);
    EXPECT_TRUE(GSResource::IsRegistered(&a));
    ASSERT_NE(a.GetPath(), nullptr);
    EXPECT_EQ(std::string(a.GetPath()), dir.Program() + "\\Fonts\\Small.gsf");
    EXPECT_STREQ(NameTableGet(NAME_DOMAIN_FILES, a.fileId), "Small.gsf");
    EXPECT_EQ(std::string(NameTableGet(NAME_DOMAIN_DIRS, a.dirId)), dir.Program() + "\\Fonts\\");

    // Any spelling of the same file finds it.
    EXPECT_EQ(FindResource("FONTS\\small.GSF"), &a);
    EXPECT_EQ(FindResource(dir.Program("fonts/SMALL.gsf").c_str()), &a);
    EXPECT_EQ(FindResource(dir.Host("Fonts/Small.gsf").c_str()), &a);  // the host's spelling
    EXPECT_EQ(FindResource("Fonts\\Large.gsf"), nullptr);
    EXPECT_EQ(FindResource("Small.gsf"), nullptr);  // another directory

    // Registering again adds a reference and links once.
    a.Register("Fonts\\Small.gsf");
    EXPECT_EQ(a.refs, 2);
    EXPECT_FALSE(a.Remove());
    EXPECT_TRUE(GSResource::IsRegistered(&a));
    EXPECT_TRUE(a.Remove());
    EXPECT_FALSE(GSResource::IsRegistered(&a));
    EXPECT_EQ(a.GetPath(), nullptr);
    EXPECT_EQ(FindResource("Fonts\\Small.gsf"), nullptr);
}

TEST_F(Resources, NamesStayWhileAnotherResourceUsesThem) {
    GSResource a, b, c;
    a.Register("Fonts\\A.gsf");
    b.Register("Fonts\\B.gsf");
    c.Register("Fonts\\A.gsf");  // the same file twice
    ASSERT_EQ(a.dirId, b.dirId);
    ASSERT_EQ(a.fileId, c.fileId);
    const u32 dirId = a.dirId, fileA = a.fileId, fileB = b.fileId;

    EXPECT_TRUE(a.Remove());
    EXPECT_NE(NameTableGet(NAME_DOMAIN_DIRS, dirId), nullptr);
    EXPECT_NE(NameTableGet(NAME_DOMAIN_FILES, fileA), nullptr);  // c still uses it
    EXPECT_EQ(FindResource("Fonts\\A.gsf"), &c);

    EXPECT_TRUE(c.Remove());
    EXPECT_EQ(NameTableGet(NAME_DOMAIN_FILES, fileA), nullptr);
    EXPECT_NE(NameTableGet(NAME_DOMAIN_DIRS, dirId), nullptr);  // b still uses it

    EXPECT_TRUE(b.Remove());
    EXPECT_EQ(NameTableGet(NAME_DOMAIN_FILES, fileB), nullptr);
    EXPECT_EQ(NameTableGet(NAME_DOMAIN_DIRS, dirId), nullptr);
}

TEST_F(Resources, CountsNeverGoBelowZero) {
    GSResource r;
    r.Register("Fonts\\C.gsf");
    EXPECT_EQ(r.AddRef(2), 3);
    EXPECT_EQ(r.AddRef(-5), 0);
    EXPECT_EQ(r.Lock(2), 2);
    EXPECT_EQ(r.Lock(-1), 1);
    EXPECT_TRUE(GSResource::IsRegistered(&r));
    EXPECT_FALSE(r.Remove());  // still locked
    EXPECT_EQ(r.refs, 0);
    EXPECT_EQ(r.Lock(-3), 0);  // the last lock goes: removed
    EXPECT_EQ(r.locks, 0);
    EXPECT_FALSE(GSResource::IsRegistered(&r));
}

TEST_F(Resources, LockThatRemovesReadsNothingOfTheGoneObject) {
    int deleted = 0;
    auto* r = new SelfDeleting(&deleted);
    r->Register("Fonts\\D.gsf");
    r->Lock(1);
    r->AddRef(-1);
    // No references and one lock: Lock(-1) removes (and deletes) the object
    // and must answer 0 without touching it.
    EXPECT_EQ(r->Lock(-1), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(FindResource("Fonts\\D.gsf"), nullptr);

    // With a reference left, the last lock leaves the object alone.
    auto* s = new SelfDeleting(&deleted);
    s->Register("Fonts\\E.gsf");
    EXPECT_EQ(s->Lock(1), 1);
    EXPECT_EQ(s->Lock(-1), 0);
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(GSResource::IsRegistered(s));
    EXPECT_TRUE(s->Remove());
    EXPECT_EQ(deleted, 2);
}

TEST_F(Resources, RemovingAnUnregisteredResourceLeavesTheNameTable) {
    GSResource a;
    a.Register("Fonts\\F.gsf");
    GSResource stray;
    stray.fileId = a.fileId;  // shares ids but is not in the list
    stray.dirId = a.dirId;
    EXPECT_TRUE(stray.Remove());
    EXPECT_NE(NameTableGet(NAME_DOMAIN_FILES, a.fileId), nullptr);
    EXPECT_EQ(FindResource("Fonts\\F.gsf"), &a);
    EXPECT_TRUE(a.Remove());
    EXPECT_FALSE(GSResource::IsRegistered(nullptr));
}

}  // namespace
