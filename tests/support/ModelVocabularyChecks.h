// Checks every model's vocabulary must pass, whatever its classes: the shape of the constants
// and tables, and that they are shared without any counter, also across threads.
#pragma once

#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/ModelVocabulary.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vorlund::vocabularyChecks {

// Type {key, name, 0}, model {key, "", 0} over the value layer's empty identifier; each table
// starts with the superclass's own table, entry for entry over the same texts; one bound text per
// own attribute; superclasses come first in the model's list.
inline void expectWellFormed(const ModelVocabulary &model) {
    std::set<const ClassVocabulary *> seen;
    for (const ClassVocabulary *vocabulary : model.classes) {
        SCOPED_TRACE(vocabulary->className.text());
        EXPECT_EQ(vocabulary->type.modelId, model.modelKey);
        EXPECT_TRUE(vocabulary->type.type.sharesPayloadWith(vocabulary->className));
        EXPECT_EQ(vocabulary->type.instanceId, 0);
        EXPECT_TRUE(vocabulary->type.isClass());
        EXPECT_EQ(vocabulary->model, Reference(model.modelKey, MIdentifierCRef()));
        EXPECT_TRUE(vocabulary->model.isModel());
        EXPECT_TRUE(vocabulary->model.type.sharesPayloadWith(constants::emptyIdentifier));
        EXPECT_EQ(model.findClass(vocabulary->className.view()), vocabulary);

        const size_t own = vocabulary->ownAttributeCount();
        EXPECT_EQ(vocabulary->minimumTexts.size(), own);
        EXPECT_EQ(vocabulary->maximumTexts.size(), own);
        if (const ClassVocabulary *superclass = vocabulary->superclass) {
            EXPECT_TRUE(seen.count(superclass)) << "superclass listed after its subclass";
            ASSERT_GE(vocabulary->attributeCount(), superclass->attributeCount());
            for (size_t index = 0; index < superclass->attributeCount(); ++index) {
                EXPECT_TRUE(vocabulary->attributeNames[index].sharesPayloadWith(
                    superclass->attributeNames[index]))
                    << "index " << index;
            }
        }
        for (size_t index = 0; index < vocabulary->attributeCount(); ++index) {
            EXPECT_EQ(vocabulary->indexOfAttribute(vocabulary->attributeNames[index]),
                      static_cast<int32_t>(index));
            EXPECT_FALSE(vocabulary->attributeMinimum(index).isNull());
            EXPECT_FALSE(vocabulary->attributeMaximum(index).isNull());
        }
        seen.insert(vocabulary);
    }
}

// A class's place in its model: its superclass (null for a root class) and its number of
// attributes, inherited ones included.
struct ClassShape {
    const char *className;
    const char *superclass;
    size_t attributes;
};

inline void expectClassShapes(const ModelVocabulary &model, std::span<const ClassShape> shapes) {
    for (const ClassShape &shape : shapes) {
        SCOPED_TRACE(shape.className);
        const ClassVocabulary *vocabulary = model.findClass(shape.className);
        ASSERT_NE(vocabulary, nullptr);
        if (shape.superclass) {
            ASSERT_NE(vocabulary->superclass, nullptr);
            EXPECT_EQ(vocabulary->superclass->className.text(), shape.superclass);
        } else {
            EXPECT_EQ(vocabulary->superclass, nullptr);
        }
        EXPECT_EQ(vocabulary->attributeCount(), shape.attributes);
    }
}

// Every text of every constant of the model, as the shared pointers that wrap them.
inline std::vector<const MSimpleSharedPointer<const std::string> *>
identifierConstants(const ModelVocabulary &model) {
    std::vector<const MSimpleSharedPointer<const std::string> *> constants;
    for (const ClassVocabulary *vocabulary : model.classes) {
        constants.push_back(&vocabulary->className);
        constants.push_back(&vocabulary->type.type);
        constants.push_back(&vocabulary->model.type);
        for (const MIdentifierCRef &name : vocabulary->attributeNames) {
            constants.push_back(&name);
        }
    }
    return constants;
}

inline std::vector<const MSimpleSharedPointer<const std::wstring> *>
stringConstants(const ModelVocabulary &model) {
    std::vector<const MSimpleSharedPointer<const std::wstring> *> constants;
    for (const ClassVocabulary *vocabulary : model.classes) {
        for (const auto *table : {&vocabulary->minimumTexts, &vocabulary->maximumTexts}) {
            for (const MStringCRef &text : *table) {
                constants.push_back(&text);
            }
        }
    }
    return constants;
}

// Copies of a constant must be two pointer stores: no counter in the constant, none in the
// copy, and the copy over the very same text.
template <class Constants> void expectCopiesCountNothing(const Constants &constants) {
    for (const auto *constant : constants) {
        auto copy = *constant;
        EXPECT_FALSE(constant->isOwning());
        EXPECT_FALSE(copy.isOwning());
        EXPECT_EQ(copy.get(), constant->get());
    }
}

// Several threads copy, compare and look up the constants at once, with no lock. A counter
// anywhere would show as an owning copy here and as a data race under the thread sanitizer.
inline void expectSharedAcrossThreadsWithoutCounting(const ModelVocabulary &model) {
    const auto identifiers = identifierConstants(model);
    const auto strings = stringConstants(model);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int &threadFailures : failures) {
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                for (const ClassVocabulary *vocabulary : model.classes) {
                    Reference type = vocabulary->type;
                    MIdentifierCRef name = vocabulary->className;
                    threadFailures += type.type.isOwning() || !(type == vocabulary->type) ||
                                      name.isOwning() || model.findClass(name.view()) != vocabulary;
                    for (size_t index = 0; index < vocabulary->attributeCount(); ++index) {
                        MStringCRef minimum = vocabulary->attributeMinimum(index);
                        threadFailures += minimum.isOwning() || minimum.isNull();
                    }
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int threadFailures : failures) {
        EXPECT_EQ(threadFailures, 0);
    }
    expectCopiesCountNothing(identifiers);
    expectCopiesCountNothing(strings);
}

// The names the classes declare themselves, one entry per declaration.
inline std::vector<std::string> declaredAttributeNames(const ModelVocabulary &model) {
    std::vector<std::string> names;
    for (const ClassVocabulary *vocabulary : model.classes) {
        for (size_t index = vocabulary->inheritedAttributeCount();
             index < vocabulary->attributeCount(); ++index) {
            names.push_back(vocabulary->attributeNames[index].text());
        }
    }
    return names;
}

} // namespace vorlund::vocabularyChecks
