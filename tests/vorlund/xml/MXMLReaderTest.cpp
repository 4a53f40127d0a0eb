// The MetaStore XML reader: documents of the built-in model and of a user model loaded into a
// store, compound sections, filters, the values it forgives and the errors it must raise.
#include "tests/support/StoreTestSupport.h"

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MUniqueIdText.h"
#include "vorlund/metaobject/MetaObjectMetaModel.h"
#include "vorlund/xml/MXMLReader.h"
#include "vorlund/xml/XMLStreamException.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::storetest;

namespace {

// Types of the built-in model use model key 1, which is what the documents' modelId="1" sections
// select.
const Reference metaObjectModelType(1, MIdentifierCRef("MetaObjectModel"));
const Reference metaObjectType(1, MIdentifierCRef("MetaObject"));
const Reference elementType(1, MIdentifierCRef("Element"));
const Reference partOfType(1, MIdentifierCRef("PartOf"));

// A section of the store test model around the given elements.
std::string testModelSection(const std::string &elements, const std::string &attributes = "") {
    // The modelId is written the same way as the partOf references below. Extra attributes are
    // spliced in before the closing '>' and must bring their own leading space.
    return "<MetaStore modelId=\"5e1f00d00000c0de\"" + attributes + ">" + elements + "</MetaStore>";
}

// Folder references are built from the Folder type and an instance id for comparing parents and
// looking up objects.
Reference folderReference(MUniqueId id) {
    return Reference(Folder::type, id);
}

// Records every Reference offered and accepts all but the rejected ids.
class RecordingFilter : public MReferenceFilter {
public:
    // Records each offered reference in order and returns false only when its instance id is among
    // rejected.
    bool accept(const Reference &reference) override {
        offered.push_back(reference);
        return std::find(rejected.begin(), rejected.end(), reference.instanceId) == rejected.end();
    }
    std::vector<Reference> offered;
    std::vector<MUniqueId> rejected;
};

// Reads documents through a stream that delivers 7 bytes at a time, then inspects the
// StoreFixture's store and the calls its listener recorded.
class MXMLReaderTest : public StoreFixture {
protected:
    // Reads the document into the given transaction (empty: a transaction per object).
    void readInto(const std::string &document, const MSimpleSharedPointer<Transaction> &transaction,
                  const Reference &parent = Reference(),
                  const MSimpleSharedPointer<MReferenceFilter> &filter = {}) {
        // Small deliveries put block refills inside names, values and tags.
        MBufferedInputStream stream(
            new MBufferedInputStreamProviderBytes(MBytesCRef(document.data(), document.size()), 7),
            1024);
        // Parent, filter and transaction pass straight through. An empty transaction makes the
        // reader commit each object alone, as WithoutTransactionEachObjectIsCommittedAlone checks.
        MXMLReader::read(&stream, parent, filter, store, transaction);
    }
    // Reads the document in one transaction and commits it.
    void read(const std::string &document, const Reference &parent = Reference(),
              const MSimpleSharedPointer<MReferenceFilter> &filter = {}) {
        const auto transaction = store->createTransaction();
        readInto(document, transaction, parent, filter);
        // Listener calls are recorded per commit, so one read gives at most one run of
        // notifications.
        transaction->commit();
    }
    std::wstring attributeText(const Reference &reference, const char *name) {
        const auto object = store->get(reference);
        // A missing object yields a marker text instead of a null dereference, so the failing
        // assertion shows a readable value.
        if (!object) {
            return L"(not stored)";
        }
        // The index from indexOfAttribute goes straight into getAttribute, so callers pass only
        // names the class has.
        return std::wstring(object->getAttribute(object->indexOfAttribute(name)).toString().view());
    }
    std::wstring attributeText(const MSimpleSharedPointer<MetaObject> &object, const char *name) {
        return attributeText(object->getReference(), name);
    }
    // Sums ids over "added" calls only, so change notifications do not count.
    size_t addedObjects() const {
        size_t count = 0;
        for (const auto &call : listener.calls) {
            count += call.kind == "added" ? call.ids.size() : 0;
        }
        return count;
    }
};

// The hand-written description of a small model in the built-in model's own classes: every
// object lands under its parent with the document's values and the prototype's for the rest.
TEST_F(MXMLReaderTest, BuiltInModelDocumentLoadsWithParentsAndAttributes) {
    read(R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a gauge model, described by hand -->
<MetaStore modelId="1">
    <MetaObjectModel _id="9a" name="Gauge" author="Workshop &amp; Co"
                     description="&lt;dial&gt; &quot;v2&quot;">
        <MetaObject _id="9b" name="Dial" maxOccurs="-1">
            <Element _id="9c" name="radius" type="Float" default="1.5" required="true"/>
            <Element name="label" type="String"/>
            <MetaObject _id="9d" name="Needle" maxOccurs="0" abstract="true">
                <PartOf _id="9e" type="@1:MetaObject#9b" maxOccurs="3"/>
            </MetaObject>
        </MetaObject>
    </MetaObjectModel>
</MetaStore>)");

    const Reference gauge(metaObjectModelType, 0x9a);
    const Reference dial(metaObjectType, 0x9b);
    const Reference needle(metaObjectType, 0x9d);
    ASSERT_TRUE(store->get(gauge));
    // The model was read with no parent given, so it stands at the top.
    EXPECT_TRUE(store->get(gauge)->getPartOf().isNone());
    EXPECT_EQ(attributeText(gauge, "name"), L"Gauge");
    EXPECT_EQ(attributeText(gauge, "author"), L"Workshop & Co");
    EXPECT_EQ(attributeText(gauge, "description"), L"<dial> \"v2\"");
    // institution is absent from the document and comes back empty from the prototype.
    EXPECT_EQ(attributeText(gauge, "institution"), L"");

    const auto classes = children(gauge, metaObjectType);
    ASSERT_EQ(classes->size(), 1u);
    EXPECT_EQ((*classes)[0]->getReference(), dial);
    EXPECT_EQ(attributeText(dial, "maxOccurs"), L"-1");
    // abstract is not written for Dial, so the prototype's false remains.
    EXPECT_EQ(attributeText(dial, "abstract"), L"false");

    // Sorting by name puts label before radius, whatever the document order.
    const auto elements = children(dial, elementType, L"name");
    ASSERT_EQ(elements->size(), 2u);
    EXPECT_EQ(attributeText((*elements)[0], "name"), L"label");
    EXPECT_NE((*elements)[0]->getInstanceId(), 0); // given by the store
    // The document's bare "String" type comes back as a reference into built-in model 1.
    EXPECT_EQ(attributeText((*elements)[0], "type"), L"@1:String");
    EXPECT_EQ(attributeText((*elements)[0], "required"), L"false");
    EXPECT_EQ((*elements)[1]->getReference(), Reference(elementType, 0x9c));
    EXPECT_EQ(attributeText((*elements)[1], "default"), L"1.5");
    EXPECT_EQ(attributeText((*elements)[1], "required"), L"true");
    // An unset bound reads as the placeholder text "min".
    EXPECT_EQ(attributeText((*elements)[1], "min"), L"min");

    ASSERT_TRUE(store->get(needle));
    EXPECT_EQ(store->get(needle)->getPartOf(), dial);
    EXPECT_EQ(attributeText(needle, "abstract"), L"true");
    const auto partOfs = children(needle, partOfType);
    ASSERT_EQ(partOfs->size(), 1u);
    EXPECT_EQ(attributeText((*partOfs)[0], "type"), L"@1:MetaObject#9b");
    EXPECT_EQ(attributeText((*partOfs)[0], "maxOccurs"), L"3");
    // One commit, one run of additions in document order.
    ASSERT_EQ(listener.calls.size(), 1u);
    // Six objects: the model, Dial, its two Elements, Needle and the PartOf.
    EXPECT_EQ(listener.calls[0].ids.size(), 6u);
    // The model comes first, as it opens the document.
    EXPECT_EQ(listener.calls[0].ids[0], 0x9a);
}

// Objects of a user model come from its prototypes; one without "_id" gets a new id before its
// children are read, so they stand under it.
TEST_F(MXMLReaderTest, UserModelObjectsNestUnderNewIds) {
    read(testModelSection(R"(
        <Folder name="root" order="4">
            <Item label="first" value="2.5" order="1"/>
            <SpecialItem _id="51" label="heavy" weight="9" order="2"/>
            <Folder name="inner"><Item order="7"/></Folder>
        </Folder>)"));

    // The root Folder has no _id, so the store assigns one before its children are read.
    const auto folders = children(storetest::model, Folder::type);
    ASSERT_EQ(folders->size(), 1u);
    const Reference root = (*folders)[0]->getReference();
    EXPECT_NE(root.instanceId, 0);
    EXPECT_EQ(attributeText(root, "order"), L"4");
    // SpecialItem is counted as an Item child; ordered by order, first (1) comes before heavy (2).
    const auto items = children(root, Item::type, L"order");
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ(attributeText((*items)[0], "label"), L"first");
    EXPECT_EQ(attributeText((*items)[0], "value"), L"2.5");
    EXPECT_EQ((*items)[1]->getReference(), Reference(SpecialItem::type, 0x51));
    EXPECT_EQ(attributeText((*items)[1], "weight"), L"9");
    // Items are not counted as Folder children, so only the inner Folder is found.
    const auto inner = children(root, Folder::type);
    ASSERT_EQ(inner->size(), 1u);
    const auto innerItems = children((*inner)[0]->getReference(), Item::type);
    ASSERT_EQ(innerItems->size(), 1u);
    EXPECT_EQ(attributeText((*innerItems)[0], "order"), L"7");
    // label is unset, so the prototype's empty text remains.
    EXPECT_EQ(attributeText((*innerItems)[0], "label"), L"");
}

TEST_F(MXMLReaderTest, RereadingUpdatesByIdAndAnUnchangedDocumentNotifiesNothing) {
    const auto document = [](const char *name) {
        return testModelSection(std::string("<Folder _id=\"10\" name=\"") + name +
                                "\"><Item _id=\"11\" order=\"1\"/></Folder>");
    };
    read(document("first"));
    // The identical second read changes nothing, so no listener call is added.
    read(document("first"));
    ASSERT_EQ(listener.calls.size(), 1u);
    read(document("second"));
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[1].kind, "changed");
    // Only the Folder, whose name changed, is reported; Item 0x11 is unchanged.
    EXPECT_EQ(listener.calls[1].ids, std::vector<MUniqueId>{0x10});
    // The Folder is updated in place by its id, not stored a second time.
    EXPECT_EQ(children(storetest::model, Folder::type)->size(), 1u);
    EXPECT_EQ(attributeText(folderReference(0x10), "name"), L"second");
}

// Values that do not convert keep the prototype's; names the class lacks and "_attachment"
// change nothing; the first of repeated attributes counts.
TEST_F(MXMLReaderTest, AttributeValuesAreForgiven) {
    struct Case {
        const char *element;
        const Reference &type;
        const char *attribute;
        const wchar_t *expected;
    } cases[] = {
        {R"(<MetaObject abstract="maybe" name="kept")", metaObjectType, "abstract", L"false"},
        {R"(<MetaObject abstract="maybe" name="kept")", metaObjectType, "name", L"kept"},
        {R"(<MetaObject abstract="true" abstract="false")", metaObjectType, "abstract", L"true"},
        {R"(<MetaObject colour="red" _attachment="x" name="plain")", metaObjectType, "name",
         L"plain"},
        {R"(<Element type="no/reference" name="e")", elementType, "type", L"@"},
        {R"(<Element type="no/reference" name="e")", elementType, "name", L"e"},
        {R"(<Element required="TRUE" default="&amp;")", elementType, "required", L"false"},
        {R"(<Element required="TRUE" default="&amp;")", elementType, "default", L"&"},
        // An unknown entity loses its "&".
        {R"(<Element default="&nbsp;&lt;")", elementType, "default", L"nbsp;<"},
        {R"(<MetaObjectModel modificationDate="yesterday" name="m")", metaObjectModelType, "name",
         L"m"},
    };
    // Each case gets a fresh id, starting at 0x101, so no case sees an earlier case's object.
    MUniqueId id = 0x100;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.element);
        ++id;
        // Each element is put under model 0x20; the id is written by MUniqueIdText so that the
        // reader parses it back to the same id.
        read(std::string(R"(<MetaStore modelId="1"><MetaObjectModel _id="20">)") + test.element +
             " _id=\"" + std::string(MUniqueIdText::write(id)) +
             "\"/></MetaObjectModel></MetaStore>");
        // From the cases: "maybe" and "TRUE" fail to convert and leave false, the first "abstract"
        // wins over the second, and a type that is not a reference reads back as "@".
        EXPECT_EQ(attributeText(Reference(test.type, id), test.attribute), test.expected);
    }
}

// Character data is not part of the format; it is skipped, and the enclosing element is not
// read a second time (which put its object under itself).
TEST_F(MXMLReaderTest, CharacterDataIsSkipped) {
    read(testModelSection(
        R"(text<Folder _id="30">before<Item _id="31"/>between<Item _id="32">inside</Item>after</Folder>tail)"));
    // The Folder and its two Items are added once each, and the text between them adds nothing.
    ASSERT_EQ(addedObjects(), 3u);
    ASSERT_TRUE(store->get(folderReference(0x30)));
    // The Folder is not put under itself by a second read of its element.
    EXPECT_TRUE(store->get(folderReference(0x30))->getPartOf().isNone());
    EXPECT_EQ(children(folderReference(0x30), Item::type)->size(), 2u);
}

TEST_F(MXMLReaderTest, CompoundSectionsUseTheirOwnModelsAndParents) {
    // The outer modelId is ignored because the section is compound. The caller's parent, Folder
    // 0x99, is never stored and does not become the parent of Folder 0x41.
    read(R"(<MetaStore modelId="ignored" compound="true">
        <MetaStore modelId="1"><MetaObjectModel _id="40" name="described"/></MetaStore>
        <MetaStore modelId="5e1f00d00000c0de"><Folder _id="41"/></MetaStore>
        <MetaStore compound="true">
            <MetaStore modelId="5e1f00d00000c0de" partOf="@5e1f00d00000c0de:Folder#41">
                <Item _id="42"/>
            </MetaStore>
        </MetaStore>
    </MetaStore>)",
         folderReference(0x99));
    EXPECT_EQ(attributeText(Reference(metaObjectModelType, 0x40), "name"), L"described");
    ASSERT_TRUE(store->get(folderReference(0x41)));
    EXPECT_TRUE(store->get(folderReference(0x41))->getPartOf().isNone());
    ASSERT_TRUE(store->get(Reference(Item::type, 0x42)));
    // The partOf of the inner section, itself nested in a second compound section, makes Folder
    // 0x41 the Item's parent.
    EXPECT_EQ(store->get(Reference(Item::type, 0x42))->getPartOf(), folderReference(0x41));
}

TEST_F(MXMLReaderTest, ParentsComeFromTheCallerTheSectionOrPartof) {
    // Each read builds on the last, forming the chain 0x50, 0x51, 0x52, 0x53, 0x54, each the
    // parent of the next.
    read(testModelSection(R"(<Folder _id="50"/>)"));
    read(testModelSection(R"(<Folder _id="51"/>)"), folderReference(0x50));
    read(testModelSection(R"(<Folder _id="52"/>)", R"( partOf="@5e1f00d00000c0de:Folder#51")"));
    // The caller's parent wins over the section's.
    read(testModelSection(R"(<Folder _id="53"/>)", R"( partOf="@5e1f00d00000c0de:Folder#51")"),
         folderReference(0x52));
    // _partof on a top-level element gives its parent when neither the caller nor the section
    // gives one.
    read(testModelSection(R"(<Folder _id="54" _partof="@5e1f00d00000c0de:Folder#53"/>)"));
    EXPECT_EQ(store->get(folderReference(0x51))->getPartOf(), folderReference(0x50));
    EXPECT_EQ(store->get(folderReference(0x52))->getPartOf(), folderReference(0x51));
    EXPECT_EQ(store->get(folderReference(0x53))->getPartOf(), folderReference(0x52));
    EXPECT_EQ(store->get(folderReference(0x54))->getPartOf(), folderReference(0x53));
}

TEST_F(MXMLReaderTest, TheFirstSectionAnywhereIsReadAndNothingAfterIt) {
    // The first MetaStore section is found inside unrelated wrapping elements. Reading ends with
    // that section, so the second section and the unquoted attribute after it are never parsed and
    // raise nothing.
    read(R"(<?xml version="1.0"?><Skin><Other/><Wrapper>)" +
         testModelSection(R"(<Folder _id="60"/>)") +
         R"(</Wrapper><MetaStore modelId="5e1f00d00000c0de"><Folder _id="61"/></MetaStore>
         <broken attribute=unquoted></Skin>)");
    EXPECT_TRUE(store->get(folderReference(0x60)));
    EXPECT_FALSE(store->get(folderReference(0x61)));
}

// A rejected object stays out of the store (the stored one keeps its values) while its children
// are still read and offered, under its Reference.
TEST_F(MXMLReaderTest, FilterKeepsObjectsOutButReadsTheirChildren) {
    read(testModelSection(R"(<Folder _id="70" name="stored"/>)"));
    MSimpleSharedPointer<RecordingFilter> filter(new RecordingFilter());
    // Only the Folder is rejected; its Item is accepted.
    filter->rejected = {0x70};
    read(testModelSection(R"(<Folder _id="70" name="changed"><Item _id="71"/></Folder>)"),
         Reference(), filter);
    // The rejected Folder keeps the value from the first read.
    EXPECT_EQ(attributeText(folderReference(0x70), "name"), L"stored");
    ASSERT_TRUE(store->get(Reference(Item::type, 0x71)));
    EXPECT_EQ(store->get(Reference(Item::type, 0x71))->getPartOf(), folderReference(0x70));
    // Offered in document order, parent before child.
    EXPECT_EQ(filter->offered,
              (std::vector<Reference>{folderReference(0x70), Reference(Item::type, 0x71)}));
}

TEST_F(MXMLReaderTest, WithoutTransactionEachObjectIsCommittedAlone) {
    // Without a transaction, three objects give three commits and so three listener calls, all
    // additions.
    readInto(testModelSection(R"(<Folder><Item/><Item/></Folder>)"), {});
    ASSERT_EQ(listener.calls.size(), 3u);
    EXPECT_EQ(addedObjects(), 3u);
}

// What a failed read leaves is the caller's: the transaction holds the objects put before the
// error and commits them.
TEST_F(MXMLReaderTest, ObjectsPutBeforeAnErrorStayInTheTransaction) {
    const auto transaction = store->createTransaction();
    // The Folder is put before the unknown class raises the error.
    EXPECT_THROW(readInto(testModelSection(R"(<Folder _id="80"/><Unknown/>)"), transaction),
                 MetaStoreException);
    // The caller decides: committing here keeps the Folder.
    transaction->commit();
    EXPECT_TRUE(store->get(folderReference(0x80)));
}

// An id that an object of another class has already is named as the document writes it, with
// the line its element starts on, wherever that line falls in the blocks the stream reads, with
// one transaction or one for each object.
TEST_F(MXMLReaderTest, DuplicateIdsAreNamedWithTheirLine) {
    std::string longLines;
    for (int line = 0; line < 40; ++line) {
        longLines += "<Folder name=\"" + std::string(size_t(line % 9) * 5, 'x') + "\"/>\n";
    }
    const struct {
        const char *what;
        std::string elements;
        bool oneTransaction;
        const wchar_t *message;
    } cases[] = {
        {"on the first line", R"(<Folder _id="5"/><Item _id="5"/>)", true,
         LR"(line 1: the Item's _id "5" is a duplicate)"},
        {"written otherwise", R"(<Folder _id="5"/><Item _id="0005"/>)", true,
         LR"(line 1: the Item's _id "0005" is a duplicate)"},
        {"nested, its tag over two lines",
         "\n<Folder _id=\"5\">\n  <!-- a\ncomment -->\n  <Folder>\n    <Item\n _id=\"5\"/>", true,
         LR"(line 6: the Item's _id "5" is a duplicate)"},
        {"after blocks of lines", "<Item _id=\"5\"/>\n" + longLines + "<Folder _id=\"5\"/>", true,
         LR"(line 42: the Folder's _id "5" is a duplicate)"},
        {"each object alone", "<Folder _id=\"5\"/>\n\n<Item _id=\"5\"/>", false,
         LR"(line 3: the Item's _id "5" is a duplicate)"},
    };
    for (const auto &c : cases) {
        // Each case shifts the duplicate's tag across the stream's 7-byte deliveries.
        for (int shift = 0; shift < 7; ++shift) {
            SCOPED_TRACE(std::string(c.what) + ", shifted by " + std::to_string(shift));
            // The leading spaces shift byte offsets but keep the line numbers, since the section
            // adds no newline.
            const std::string document =
                std::string(size_t(shift), ' ') + testModelSection(c.elements);
            const auto transaction =
                c.oneTransaction ? store->createTransaction() : MSimpleSharedPointer<Transaction>();
            try {
                readInto(document, transaction);
                ADD_FAILURE() << "no error";
            } catch (const MetaStoreException &error) {
                EXPECT_EQ(error.code(), MetaStoreException::messageError);
                EXPECT_EQ(error.message().text(),
                          std::wstring(c.message) + L": an object of another class has it already");
                EXPECT_EQ(error.path(), "vorlund/xml/MXMLReader");
            }
            // The object alone stays committed, and is the same earlier object the next time.
            if (transaction) {
                // Rolling back drops the objects put during this shift, so the next shift starts
                // from the same store.
                transaction->rollback();
            }
        }
    }
}

struct ErrorCase {
    const char *name;
    std::string document;
    int32_t code;           // 0: an XMLStreamException
    const wchar_t *message; // of a message error
    // Compared with error.line() only when message is set; 0 where it is not checked.
    int32_t line;
};

// Opens depth times and then closes depth times; for example depth 2 gives open, open, close,
// close.
std::string nested(const std::string &open, const std::string &close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// The deep cases at depth 300 must fail, while NestingBelowTheParserLimitLoads reads 200 objects
// and 100 sections. In the UTF-8 case, a three-byte lead with one continuation byte takes the
// closing quote as its third byte, leaving the attribute unterminated.
const ErrorCase errorCases[] = {
    {"no section", "<Skin><Folder/></Skin>", MetaStoreException::messageError,
     L"could not move to start tag!", 197},
    {"no modelId", "<MetaStore><Folder/></MetaStore>", MetaStoreException::messageError,
     L"Missing modelId in MetaStore xml tag", 259},
    {"empty modelId", R"(<MetaStore modelId=""/>)", MetaStoreException::messageError,
     L"Missing modelId in MetaStore xml tag", 259},
    {"object in a compound section",
     R"(<MetaStore compound="true"><MetaStore modelId="1"/><Folder/></MetaStore>)",
     MetaStoreException::messageError, L"expected MetaStore start tag", 230},
    {"nested _partof",
     testModelSection(R"(<Folder><Item _partof="@5e1f00d00000c0de:Folder#1"/></Folder>)"),
     MetaStoreException::messageError,
     L"_partof attribute may not be specified in already nested elements", 43},
    {"_partof under a section parent",
     testModelSection(R"(<Folder _partof=""/>)", R"( partOf="@5e1f00d00000c0de:Folder#1")"),
     MetaStoreException::messageError,
     L"_partof attribute may not be specified in already nested elements", 43},
    {"malformed _partof", testModelSection(R"(<Folder _partof="not/a/reference"/>)"),
     MetaStoreException::notAReferenceText, nullptr, 0},
    {"malformed partOf", testModelSection("", R"( partOf="[1]")"),
     MetaStoreException::notAReferenceText, nullptr, 0},
    {"unknown class", testModelSection("<Unknown/>"), MetaStoreException::classNotUsableHere,
     nullptr, 0},
    {"unknown built-in class", R"(<MetaStore modelId="1"><Folder/></MetaStore>)",
     MetaStoreException::noSuchBuiltInClass, nullptr, 0},
    {"model key that is not hexadecimal", R"(<MetaStore modelId="gauge"><Folder/></MetaStore>)",
     MetaStoreException::classNotUsableHere, nullptr, 0},
    // Named with its line (DuplicateIdsAreNamedWithTheirLine).
    {"id of another class", testModelSection(R"(<Folder _id="5"/><Item _id="5"/>)"),
     MetaStoreException::messageError, nullptr, 0},
    {"object under itself", testModelSection(R"(<Folder _id="5"><Folder _id="5"/></Folder>)"),
     MetaStoreException::storeInconsistent, nullptr, 0},
    {"truncated", R"(<MetaStore modelId="5e1f00d00000c0de"><Folder _id="5"><Item na)", 0, nullptr,
     0},
    {"truncated after a tag", R"(<MetaStore modelId="1">)", 0, nullptr, 0},
    {"empty", "", 0, nullptr, 0},
    {"text only", "MetaStore", 0, nullptr, 0},
    {"wrong nesting", testModelSection("<Folder><Item></Folder></Item>"), 0, nullptr, 0},
    {"UTF-8 sequence taking the closing quote",
     testModelSection("<Folder name=\"\xe2\x82\"/><Folder/>"), 0, nullptr, 0},
    {"unquoted attribute", testModelSection("<Folder name=plain/>"), 0, nullptr, 0},
    {"single-quoted attribute", testModelSection("<Folder name='plain'/>"), 0, nullptr, 0},
    {"deep objects", testModelSection(nested("<Folder>", "</Folder>", 300)), 0, nullptr, 0},
    {"deep compound sections", nested(R"(<MetaStore compound="true">)", "</MetaStore>", 300), 0,
     nullptr, 0},
};

// Adds the error case parameter to the reader fixture so that each document runs as its own test.
class MXMLReaderErrorTest : public MXMLReaderTest,
                            public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(MXMLReaderErrorTest, BadDocumentsRaiseTheirError) {
    const ErrorCase &test = GetParam();
    const auto transaction = store->createTransaction();
    try {
        readInto(test.document, transaction);
        // The commit is reached only when the read raised nothing, which is then reported as a
        // failure.
        transaction->commit();
        ADD_FAILURE() << "no error";
    } catch (const XMLStreamException &error) {
        // A stream error is expected only for cases with code 0; its message is streamed to
        // explain a mismatch.
        EXPECT_EQ(test.code, 0) << std::string(error.message().toUtf8());
    } catch (const MetaStoreException &error) {
        EXPECT_EQ(error.code(), test.code);
        // Message, path and line are checked only for cases that name a message.
        if (test.message != nullptr) {
            EXPECT_EQ(error.message(), MStringCRef(test.message));
            EXPECT_EQ(error.path(), "vorlund/xml/MXMLReader");
            EXPECT_EQ(error.line(), test.line);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, MXMLReaderErrorTest, ::testing::ValuesIn(errorCases),
                         [](const auto &info) {
                             std::string name;
                             for (const char c : std::string(info.param.name)) {
                                 // Parameter names may hold only letters, digits and underscores,
                                 // so "no section" becomes "no_section".
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST_F(MXMLReaderTest, NestingBelowTheParserLimitLoads) {
    read(testModelSection(nested("<Folder>", "</Folder>", 200)));
    // Each of the 200 nested Folders is an object, so 200 are added.
    EXPECT_EQ(addedObjects(), 200u);
    // The 100 nested compound sections hold no objects; the check is that reading them raises
    // nothing.
    read(nested(R"(<MetaStore compound="true">)", "</MetaStore>", 100));
}

// The parser does not check UTF-8: a byte that cannot lead a sequence reads, with the three
// after it, as one space, and sequences are decoded whatever their continuation bytes.
TEST_F(MXMLReaderTest, InvalidUtf8IsReadAsText) {
    read(testModelSection("<Folder _id=\"90\" name=\"a\xffxyz\xc3\xa9\xed\xa0\x80"
                          "b\"/>"));
    // "\xff" swallows "xyz" into one space, "\xc3\xa9" gives U+00E9, and "\xed\xa0\x80" gives
    // U+D800 even though that is a surrogate.
    EXPECT_EQ(attributeText(folderReference(0x90), "name"),
              std::wstring(L"a \u00e9") + L'\xd800' + L"b");
}

} // namespace
