/*
 * Builds small trees and checks how nodes name themselves and how long they live. Paths come from
 * walking parent links up to the root, so a node stores no full path of its own. Ownership works
 * on the tree as a whole: raw pointers from `addChild` serve while the tree lives, and one handle
 * from `shared()` keeps the root and every ancestor alive until it is dropped.
 */
#include "DiskAnalyzer/FileNode.h"

#include <gtest/gtest.h>

using namespace nerul;

TEST(FileNode, PathsAreBuiltFromParentLinks) {
    struct Case {
        const char* root;
        const char* rootName;
        const char* childPath;
        // The leading slash counts as a component: "/home/u/a/b" is "/", "home", "u", "a", "b", so
        // 5.
        int components;
    } cases[] = {
        {"/", "/", "/a/b", 3},
        {"/home/u", "u", "/home/u/a/b", 5},
        {"/home/u/", "u", "/home/u/a/b", 5},
    };
    for (const auto& c : cases) {
        auto root = FileNode::makeRoot(c.root);
        FileNode* b = root->addChild("a", true)->addChild("b", false);
        EXPECT_EQ(root->name(), c.rootName) << c.root;
        EXPECT_EQ(root->path(), c.root);
        EXPECT_EQ(b->path(), c.childPath);
        EXPECT_EQ(b->id(), c.childPath);
        EXPECT_EQ(b->name(), "b");
        EXPECT_EQ(b->pathComponentCount(), c.components) << c.root;
        EXPECT_EQ(b->parent()->parent(), root.get());
        EXPECT_EQ(root->parent(), nullptr);
    }
}

TEST(FileNode, AHeldNodeKeepsItsTreeAndPath) {
    FileNodePtr held;
    std::weak_ptr<FileNode> rootWatch;
    {
        auto root = FileNode::makeRoot("/r");
        rootWatch = root;
        FileNode* deep = root->addChild("x", true)->addChild("y", true)->addChild("z.bin", false);
        deep->setSize(7);
        held = deep->shared();
    }
    ASSERT_FALSE(rootWatch.expired());
    EXPECT_EQ(held->path(), "/r/x/y/z.bin");
    held.reset();
    EXPECT_TRUE(rootWatch.expired());
}

TEST(FileNode, RemovingAChildKeepsItValid) {
    auto root = FileNode::makeRoot("/r");
    FileNode* a = root->addChild("a", false);
    root->addChild("b", false);
    EXPECT_EQ(root->removeChildren("/r/a"), 1u);
    EXPECT_EQ(root->removeChildren("/r/missing"), 0u);
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0]->name(), "b");
    // `a` is a raw pointer, read after its removal: the node stays in memory and keeps its parent
    // link while the root lives.
    EXPECT_EQ(a->path(), "/r/a");
}

TEST(FileNode, NodesFromAnotherStoreJoinTheTree) {
    std::weak_ptr<FileNode> watch;
    FileNodePtr kept;
    {
        auto root = FileNode::makeRoot("/r");
        watch = root;
        auto store = std::make_unique<FileNodeStore>();
        for (int i = 0; i < 5000; ++i)
            root->addChild(std::string(40, 'n') + std::to_string(i), false, *store);
        // The root takes over the store, because the nodes made in it must live as long as the
        // tree.
        root->adoptStore(std::move(store));
        kept = root->children().back()->shared();
        const auto date = dateFromSeconds(1'234'567'890.5);
        root->children()[0]->setLastModified(date);
        EXPECT_EQ(root->children()[0]->lastModified(), date);
        EXPECT_FALSE(root->children()[1]->lastModified());
    }
    EXPECT_EQ(kept->name(), std::string(40, 'n') + "4999");
    kept.reset();
    EXPECT_TRUE(watch.expired());
}
