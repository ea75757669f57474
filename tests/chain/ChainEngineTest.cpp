// The chain engine over real certificates and lists of the test PKI: issuer
// candidates, issued lists, revocation dates, trust propagation in the order of
// the root lists, and cross-certified cycles.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "config/ConfigTestUtil.h"
#include "crypt/CryptTestUtil.h"
#include "engine/crypt/QRBChainEngine.h"

using crypttest::Date;
using crypttest::LoadCert;
using crypttest::LoadCrl;

namespace {

// A memory store filled in the given order, its certificates collected as
// CQRBCert in store order, its lists as CCryptCrl, and the engine over them.
class Chain {
public:
    // Opens and fills the store, copies its certificates into the collection, then hands both to
    // the engine. The list collection is passed in empty; lists appear in it through the engine's
    // work. In Init, this->crls is needed because the parameter of the same name hides the member.
    Chain(CQRBAppConfig* config, std::vector<std::string> certs, std::vector<std::string> crls = {})
        : engine(config) {
        store.Open();
        for (const auto& name : certs) {
            auto c = LoadCert(name);
            names_[c->Thumbprint()] = name;
            store.AddCertificate(c.get(), false);
        }
        for (const auto& file : crls) {
            auto l = LoadCrl(file);
            // Lists are told apart by their whole encoding, since several of them come from the
            // same issuer.
            crlNames_[l->GetEncoded()] = file;
            store.AddCrl(l.get(), false);
        }
        store.GetCertificates(&certificates);
        engine.Init(&store, &certificates, &this->crls);
    }

    // Finds a certificate by the file name it was loaded from. The result belongs to the
    // collection. An unknown name records a failure and gives null, and the tests use the result
    // without checking it, so pass just names given to the constructor.
    CQRBCert* Cert(const std::string& name) {
        for (int32_t i = 0; i < certificates.Count(); ++i) {
            auto* c = static_cast<CQRBCert*>(certificates.Item(i));
            if (Name(c) == name) return c;
        }
        ADD_FAILURE() << "no certificate " << name;
        return nullptr;
    }
    // Turns a link into text so that a failed expectation shows a file name. "(none)" is a null
    // link; "(unknown)" is a certificate that this chain was not given.
    std::string Name(CCryptCertificate* c) {
        if (!c) return "(none)";
        auto it = names_.find(c->Thumbprint());
        return it == names_.end() ? "(unknown)" : it->second;
    }
    std::string CrlName(CCryptCrl* l) {
        if (!l) return "(none)";
        auto it = crlNames_.find(l->GetEncoded());
        return it == crlNames_.end() ? "(unknown)" : it->second;
    }
    // Searches the collection the engine fills, not the store, so a list can be found here only
    // after a build has brought it in.
    CCryptCrl* Crl(const std::string& file) {
        for (int32_t i = 0; i < crls.Count(); ++i) {
            auto* l = static_cast<CCryptCrl*>(crls.Item(i));
            if (CrlName(l) == file) return l;
        }
        ADD_FAILURE() << "no list " << file;
        return nullptr;
    }
    // Issuers by name and key, in the order the engine stored them; the tests compare that order
    // too.
    std::vector<std::string> Candidates(const std::string& name) {
        std::vector<std::string> out;
        CQRBCert* c = Cert(name);
        for (int32_t i = 0; i < c->CandidateCount(); ++i) out.push_back(Name(c->Candidate(i)));
        return out;
    }
    // The issuers accepted while trust was propagated. They stay empty until PropagateTrust or
    // LinkAny has linked the certificate.
    std::vector<std::string> Parents(const std::string& name) {
        std::vector<std::string> out;
        CQRBCert* c = Cert(name);
        for (int32_t i = 0; i < c->TrustedParentCount(); ++i) out.push_back(Name(c->TrustedParent(i)));
        return out;
    }

    // The engine is declared after the store and the collections it points to, so it is destroyed
    // before them.
    CCryptMemoryStore store;
    // The class given here decides what the collection holds; the static_casts to CQRBCert and
    // CCryptCrl above depend on it.
    CCryptCollection certificates{&CQRBCert::ClassInfo};
    CCryptCollection crls{&CCryptCrl::ClassInfo};
    CQRBChainEngine engine;

private:
    // Thumbprint to file name, and below it list encoding to file name. Both outlive a Clear() of
    // the collections, so names still resolve afterwards.
    std::map<std::string, std::string> names_;
    std::map<std::string, std::string> crlNames_;
};

class ChainEngineTest : public ConfigTest {
protected:
    // Empties the three root lists, so that a test starts with no preferred root and adds the ones
    // it needs.
    void SetUp() override {
        ConfigTest::SetUp();
        config = Make();
        config->LurnRoots.Clear();
        config->KorvelRoots.Clear();
        config->LurnSpecRoots.Clear();
    }
    std::unique_ptr<CQRBAppConfig> config;
};

// The date expected for signer_revoked from ca1_current.crl and for cross_x_by_y from
// chain/cross_y.crl.
const TDateTime kRevokedAt = Date(2024, 3, 15, 12, 0, 0);

// The impostor stands before ca1 in the store, so matching issuers by name alone would put it
// among the signer's candidates, and first.
TEST_F(ChainEngineTest, IssuerCandidatesSkipASameNameKeyAndTheIssuedListIsTheNewestOfTheKey) {
    Chain chain(config.get(), {"root_a", "ca1_impostor", "ca1", "signer"},
                {"ca1_stale.crl", "ca1_current.crl", "ca1_samedate.crl", "ca1_impostor.crl", "root_a.crl"});
    chain.engine.BuildAllParents(true);

    EXPECT_EQ(chain.Candidates("signer"), std::vector<std::string>{"ca1"});
    EXPECT_EQ(chain.Candidates("ca1"), std::vector<std::string>{"root_a"});
    // A self-signed certificate is not listed as its own issuer; a walk up the candidates
    // therefore stops at the root.
    EXPECT_EQ(chain.Candidates("root_a"), std::vector<std::string>{});
    EXPECT_TRUE(chain.Cert("root_a")->SelfSigned);
    EXPECT_FALSE(chain.Cert("ca1")->SelfSigned);
    // The impostor's list is newer but does not verify with ca1's key; of two
    // lists of the same date the first stays.
    EXPECT_EQ(chain.CrlName(chain.Cert("ca1")->IssuedCrl), "ca1_current.crl");
    EXPECT_EQ(chain.CrlName(chain.Cert("root_a")->IssuedCrl), "root_a.crl");
    EXPECT_EQ(chain.CrlName(chain.Cert("signer")->IssuedCrl), "(none)");
    // The impostor is visited as well, though no other certificate here has it as an issuer: the
    // build goes over the whole collection.
    for (const char* name : {"root_a", "ca1_impostor", "ca1", "signer"}) EXPECT_TRUE(chain.Cert(name)->Visited);
}

TEST_F(ChainEngineTest, IssuersMissingFromTheCollectionAreAdded) {
    // A signer taken out of a signature: not in the store, not in the collection.
    Chain chain(config.get(), {"root_a", "ca1"}, {"ca1_current.crl"});
    // Just the collection is emptied. The store still holds both issuers, so the engine has to
    // fetch them from there.
    chain.certificates.Clear();
    auto signer = LoadCert<CQRBCert>("signer_revoked");

    chain.engine.BuildParents(signer.get(), true);

    // Issuers are appended as the walk climbs: ca1 as item 0, then root_a. The signer itself is
    // not added.
    ASSERT_EQ(chain.certificates.Count(), 2);
    ASSERT_EQ(signer->CandidateCount(), 1);
    // The same object, not an equal copy: links and flags set on the collection's certificate are
    // those seen through the candidate.
    EXPECT_EQ(signer->Candidate(0), chain.certificates.Item(0));
    EXPECT_EQ(chain.Name(signer->Candidate(0)), "ca1");
    EXPECT_EQ(chain.Name(signer->Candidate(0)->Candidate(0)), "root_a");
    EXPECT_EQ(signer->RevocationDate, kRevokedAt);
    EXPECT_EQ(chain.crls.Count(), 1);
}

TEST_F(ChainEngineTest, RevocationDateComesFromTheListOfTheIssuerThatListsIt) {
    // Two issuer candidates with the same name and key: one's issued list lists
    // the certificate, the other's (an older list of the same authority) does not.
    struct Case {
        const char* name;
        std::vector<std::string> order;
        const char* listingIssuer;
    };
    // In the second case the signer's first candidate, ca1, holds the stale list without the
    // certificate, so the search must go on to chain/ca1_renewed instead of stopping at the first
    // issuer that has a list. The third case swaps the store order to show that the position
    // matters and not the name.
    const Case cases[] = {
        {"listing issuer first", {"root_a", "ca1", "chain/ca1_renewed", "signer_revoked"}, "ca1"},
        {"listing issuer second", {"root_a", "ca1", "chain/ca1_renewed", "signer_revoked"}, "chain/ca1_renewed"},
        {"other store order, listing issuer second", {"root_a", "chain/ca1_renewed", "ca1", "signer_revoked"}, "ca1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(config.get(), c.order, {"ca1_stale.crl", "ca1_current.crl"});
        chain.engine.BuildAllParents(true);
        // Both issuers share one key, so the build gives both the newest list. The lists are set
        // by hand to make the two differ.
        for (const char* issuer : {"ca1", "chain/ca1_renewed"})
            chain.Cert(issuer)->IssuedCrl =
                chain.Crl(std::string(issuer) == c.listingIssuer ? "ca1_current.crl" : "ca1_stale.crl");
        CQRBCert* revoked = chain.Cert("signer_revoked");
        // Clears what the first build stored in this certificate, so that BuildParents evaluates
        // it again against the lists just assigned.
        CCryptChainEngine::ResetChainState(revoked);

        chain.engine.BuildParents(revoked, true);

        EXPECT_EQ(revoked->CandidateCount(), 2);
        // The field holds the certificate's own date, while GetRevocationDate also takes in the
        // issuers. Neither issuer is revoked here, so the two agree.
        EXPECT_EQ(revoked->RevocationDate, kRevokedAt);
        EXPECT_EQ(revoked->GetRevocationDate(), kRevokedAt);
    }
}

TEST_F(ChainEngineTest, RevocationDateOfAnIssuerCountsForTheCertificatesBelow) {
    Chain chain(config.get(), {"cross_x", "cross_y", "cross_x_by_y", "cross_y_by_x", "chain/cross_leaf"},
                {"chain/cross_y.crl"});
    chain.engine.BuildAllParents(true);

    // Y's list names cross_x_by_y. The leaf is named in no list, so its own field stays 0 and the
    // date can reach it only through its issuers.
    EXPECT_EQ(chain.Cert("cross_x_by_y")->RevocationDate, kRevokedAt);
    EXPECT_EQ(chain.Cert("chain/cross_leaf")->RevocationDate, 0);
    // Walked through the cycle of the cross-certified pair, and it ends.
    EXPECT_EQ(chain.Cert("chain/cross_leaf")->GetRevocationDate(), kRevokedAt);
    EXPECT_EQ(chain.Cert("cross_y_by_x")->GetRevocationDate(), kRevokedAt);
    // A root without issuers has nothing to inherit, although certificates below it are affected.
    EXPECT_EQ(chain.Cert("cross_x")->GetRevocationDate(), 0);
}

// Starting at cross_y_by_x, the walk climbs to cross_x_by_y, whose one issuer is cross_y_by_x
// again, not yet finished. Its issued list must still be taken into account, or the revocation
// would be missed in that store order. The second order starts at the other end of the cycle.
TEST_F(ChainEngineTest, RevocationByAnIssuerReachedAgainThroughTheCycleIsFound) {
    // Without cross_y itself, the only issuer of cross_x_by_y is cross_y_by_x,
    // which the walk may reach while still building it.
    for (const std::vector<std::string>& order : {
             std::vector<std::string>{"cross_x", "cross_y_by_x", "cross_x_by_y"},
             std::vector<std::string>{"cross_x", "cross_x_by_y", "cross_y_by_x"},
         }) {
        SCOPED_TRACE(order[1]);
        Chain chain(config.get(), order, {"chain/cross_y.crl"});
        chain.engine.BuildAllParents(true);
        EXPECT_EQ(chain.Candidates("cross_x_by_y"), std::vector<std::string>{"cross_y_by_x"});
        EXPECT_EQ(chain.Cert("cross_x_by_y")->RevocationDate, kRevokedAt);
        // The loaded list comes from Y alone, so nothing revokes the certificate that X issued.
        EXPECT_EQ(chain.Cert("cross_y_by_x")->RevocationDate, 0);
    }
}

// The parents keep the order in which they were found; the best one is picked by the end of
// validity. On a tie the first found stays, so a later parent must end strictly later to replace
// it.
TEST_F(ChainEngineTest, BestParentIsTheOneValidLongest) {
    struct Case {
        const char* name;
        std::vector<std::string> order;
        std::vector<std::string> parents;
        const char* best;
    };
    const Case cases[] = {
        {"later end second",
         {"root_a", "ca1", "chain/ca1_renewed", "signer"},
         {"ca1", "chain/ca1_renewed"},
         "chain/ca1_renewed"},
        {"later end first",
         {"root_a", "chain/ca1_renewed", "ca1", "signer"},
         {"chain/ca1_renewed", "ca1"},
         "chain/ca1_renewed"},
        {"equal ends: the first", {"root_a", "ca1", "chain/ca1_twin", "signer"}, {"ca1", "chain/ca1_twin"}, "ca1"},
        {"equal ends: the first, other order",
         {"root_a", "chain/ca1_twin", "ca1", "signer"},
         {"chain/ca1_twin", "ca1"},
         "chain/ca1_twin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(config.get(), c.order);
        // Candidates first, trust second: PropagateTrust links along the issuers that the build
        // has found.
        chain.engine.BuildAllParents(true);
        chain.engine.PropagateTrust();
        CQRBCert* signer = chain.Cert("signer");
        EXPECT_TRUE(signer->Linked);
        EXPECT_EQ(chain.Parents("signer"), c.parents);
        EXPECT_EQ(chain.Name(signer->BestParent), c.best);
        // Both parents lead to the same root, so the choice of the best parent does not change the
        // anchor.
        EXPECT_EQ(chain.Name(signer->TrustAnchor), "root_a");
    }
}

TEST_F(ChainEngineTest, UnlistedRootAnchorsWhateverTheOrder) {
    // Links grow down from the root: a certificate met before its issuer waits
    // until the issuer is anchored, and then takes the issuer's anchor.
    struct Case {
        const char* name;
        std::vector<std::string> order;
    };
    // In the second order the signer is met while neither ca1 nor root_a is anchored. A single
    // pass down the collection would leave it unlinked.
    const Case cases[] = {
        {"issuer before", {"root_a", "ca1", "signer"}},
        {"issuer after", {"signer", "ca1", "root_a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(config.get(), c.order);
        chain.engine.BuildAllParents(true);
        chain.engine.PropagateTrust();
        CQRBCert* signer = chain.Cert("signer");
        EXPECT_TRUE(signer->Linked);
        EXPECT_EQ(chain.Name(signer->BestParent), "ca1");
        EXPECT_EQ(chain.Name(signer->TrustAnchor), "root_a");
        EXPECT_EQ(chain.Name(chain.Cert("ca1")->TrustAnchor), "root_a");
        // A root is its own anchor and has no trusted parents, so Linked does not imply that a
        // parent exists.
        EXPECT_EQ(chain.Name(chain.Cert("root_a")->TrustAnchor), "root_a");
        EXPECT_EQ(chain.Parents("root_a"), std::vector<std::string>{});
    }
}

TEST_F(ChainEngineTest, ChainWithoutRootIsNeverLinked) {
    // The same certificates without the self-signed root, and two authorities
    // that certify each other with neither root present: whatever their
    // issuers, nothing anchors them.
    struct Case {
        const char* name;
        std::vector<std::string> certs;
        std::vector<std::string> unlinked;
    };
    const Case cases[] = {
        {"intermediate without its root", {"ca1", "signer"}, {"ca1", "signer"}},
        {"cycle of cross-certificates", {"cross_x_by_y", "cross_y_by_x", "chain/cross_leaf"},
         {"cross_x_by_y", "cross_y_by_x", "chain/cross_leaf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->KorvelRoots.Clear();
        // A key in a root list must not turn a certificate issued by another into an anchor.
        // Otherwise the whole cycle would become linked through it.
        config->KorvelRoots.AddValue("12", Variant("Test Cross X"));  // names a cross-certificate
        Chain chain(config.get(), c.certs);
        chain.engine.BuildAllParents(true);
        chain.engine.PropagateTrust();
        // Covers the whole collection in both cases: no certificate may be linked, not even one
        // whose issuer is present.
        for (const auto& name : c.unlinked) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(chain.Cert(name)->Linked);
            EXPECT_EQ(chain.Cert(name)->TrustedParentCount(), 0);
            EXPECT_EQ(chain.Cert(name)->TrustAnchor, nullptr);
        }
    }
}

TEST_F(ChainEngineTest, TrustFollowsTheRootListsInOrder) {
    // cross_leaf has two issuers: cross_x itself and cross_x_by_y (X's key
    // certified by Y). Which root it is anchored at depends on the lists.
    Chain probe(config.get(), {"cross_x"});
    const std::string thumbX = probe.Cert("cross_x")->Thumbprint();
    struct Case {
        const char* name;
        std::vector<std::string> lurn, korvel;
        const char* anchor;
        std::vector<std::string> parents;
    };
    // The two outcomes for the leaf. Anchored at X it has both issuers as trusted parents;
    // anchored at Y it has just the cross-certificate, because cross_x itself does not lead to Y.
    const std::vector<std::string> both{"cross_x", "cross_x_by_y"};
    const std::vector<std::string> viaY{"cross_x_by_y"};
    // Here key "10" selects root X and "11" root Y. With "11" in the first list and "10" in the
    // second the leaf goes to Y, so the first list wins. An "@" key is passed over: beside "11" it
    // leaves the choice to Y, and alone it gives the same result as empty lists.
    const Case cases[] = {
        {"authority root X", {"10"}, {}, "cross_x", both},
        {"authority root Y", {"11"}, {}, "cross_y", viaY},
        {"authority list before network list", {"11"}, {"10"}, "cross_y", viaY},
        {"network list alone", {}, {"11"}, "cross_y", viaY},
        {"a thumbprint key takes no part", {"@" + thumbX}, {"11"}, "cross_y", viaY},
        {"a thumbprint key alone: any issuer", {"@" + thumbX}, {}, "cross_x", both},
        {"no lists", {}, {}, "cross_x", both},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are filled anew for each case before the engine is made, so no key of an
        // earlier case can decide the anchor.
        config->LurnRoots.Clear();
        config->KorvelRoots.Clear();
        for (const auto& key : c.lurn) config->LurnRoots.AddValue(key, Variant("Lurn"));
        for (const auto& key : c.korvel) config->KorvelRoots.AddValue(key, Variant("Korvel"));
        Chain chain(config.get(), {"cross_x", "cross_y", "cross_x_by_y", "cross_y_by_x", "chain/cross_leaf"});
        chain.engine.BuildAllParents(true);
        chain.engine.PropagateTrust();
        CQRBCert* leaf = chain.Cert("chain/cross_leaf");
        EXPECT_TRUE(leaf->Linked);
        EXPECT_EQ(chain.Name(leaf->TrustAnchor), c.anchor);
        EXPECT_EQ(chain.Parents("chain/cross_leaf"), c.parents);
        // The lists set an order of preference, not a limit: the root that is not listed, and what
        // hangs from it, ends up linked too.
        for (int32_t i = 0; i < chain.certificates.Count(); ++i)
            EXPECT_TRUE(static_cast<CQRBCert*>(chain.certificates.Item(i))->Linked);
    }
}

TEST_F(ChainEngineTest, CrossCertifiedCycleEndsEveryWalk) {
    Chain chain(config.get(), {"cross_x", "cross_y", "cross_x_by_y", "cross_y_by_x", "chain/cross_leaf"},
                {"chain/cross_y.crl"});
    chain.engine.BuildAllParents(true);
    // cross_y and cross_y_by_x carry the same name and key of Y, so both count as issuers. The
    // next line shows the same for X, and together they form the cycle: each cross-certificate is
    // a candidate of the other.
    EXPECT_EQ(chain.Candidates("cross_x_by_y"), (std::vector<std::string>{"cross_y", "cross_y_by_x"}));
    EXPECT_EQ(chain.Candidates("cross_y_by_x"), (std::vector<std::string>{"cross_x", "cross_x_by_y"}));
    chain.engine.PropagateTrust();

    // Each cross-certificate links to what is anchored when it is linked: the
    // first one to its issuer's root only, the second also to the first. The
    // trusted parents never close the issuers' cycle.
    CQRBCert* xByY = chain.Cert("cross_x_by_y");
    CQRBCert* yByX = chain.Cert("cross_y_by_x");
    CQRBCert* leaf = chain.Cert("chain/cross_leaf");
    EXPECT_EQ(chain.Parents("cross_x_by_y"), (std::vector<std::string>{"cross_y"}));
    EXPECT_EQ(chain.Parents("cross_y_by_x"), (std::vector<std::string>{"cross_x", "cross_x_by_y"}));
    // The first argument is the certificate, the second the ancestor looked for. The true and
    // false pair shows that the link between the cross-certificates runs one way, which is what
    // lets a walk over trusted parents end.
    EXPECT_TRUE(CQRBChainEngine::IsTrustedAncestor(yByX, xByY));
    EXPECT_FALSE(CQRBChainEngine::IsTrustedAncestor(xByY, yByX));
    // Reached over two links: from the leaf to cross_x_by_y, and from there to cross_y.
    EXPECT_TRUE(CQRBChainEngine::IsTrustedAncestor(leaf, chain.Cert("cross_y")));
    EXPECT_FALSE(CQRBChainEngine::IsTrustedAncestor(xByY, leaf));
    EXPECT_FALSE(CQRBChainEngine::IsTrustedAncestor(chain.Cert("cross_x"), leaf));
    // The revocation date follows the issuers' cycle and ends.
    EXPECT_EQ(leaf->GetRevocationDate(), kRevokedAt);

    // Propagating again changes nothing and ends.
    chain.engine.PropagateTrust();
    // A linked certificate is left alone. Linking cross_x_by_y again would add cross_y_by_x, which
    // is anchored by now, and close the cycle.
    EXPECT_EQ(chain.Parents("cross_x_by_y"), (std::vector<std::string>{"cross_y"}));

    // Undoing the links clears everything reached above.
    chain.engine.ResetTrust(yByX);
    for (const char* name : {"cross_x_by_y", "cross_y_by_x", "cross_x", "cross_y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(chain.Cert(name)->Linked);
        EXPECT_EQ(chain.Cert(name)->TrustedParentCount(), 0);
        EXPECT_EQ(chain.Cert(name)->TrustAnchor, nullptr);
        EXPECT_EQ(chain.Cert(name)->BestParent, nullptr);
    }
    EXPECT_TRUE(leaf->Linked);  // below, not above: untouched

    // Undoing the issuer links walks the issuers' cycle and ends.
    chain.engine.ResetParents(xByY);
    for (const char* name : {"cross_x_by_y", "cross_y_by_x", "cross_x", "cross_y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(chain.Cert(name)->Visited);
        EXPECT_EQ(chain.Cert(name)->CandidateCount(), 0);
        EXPECT_EQ(chain.Cert(name)->IssuedCrl, nullptr);
        EXPECT_EQ(chain.Cert(name)->RevocationDate, 0);
    }

    // Built and propagated again, the same graph comes back.
    chain.engine.BuildParents(xByY, true);
    chain.engine.PropagateTrust();
    EXPECT_EQ(chain.Candidates("cross_x_by_y"), (std::vector<std::string>{"cross_y", "cross_y_by_x"}));
    EXPECT_TRUE(xByY->Linked);
    EXPECT_EQ(xByY->RevocationDate, kRevokedAt);
}

TEST_F(ChainEngineTest, LinkAnyLinksASingleCertificateOnce) {
    Chain chain(config.get(), {"root_a", "ca1"});
    chain.engine.BuildAllParents(true);
    chain.engine.PropagateTrust();
    // Loaded apart from the chain and never put in its collection, so PropagateTrust has not
    // linked it. LinkAny does that for one certificate, provided its issuers are already linked
    // and BuildParents has found its candidates.
    auto signer = LoadCert<CQRBCert>("signer");
    chain.engine.BuildParents(signer.get(), true);

    EXPECT_TRUE(chain.engine.LinkAny(signer.get()));
    EXPECT_FALSE(chain.engine.LinkAny(signer.get()));  // a linked certificate is never relinked
    EXPECT_EQ(chain.Name(signer->BestParent), "ca1");
    EXPECT_EQ(chain.Name(signer->TrustAnchor), "root_a");
    // The refused second call must not add the same parent twice.
    EXPECT_EQ(signer->TrustedParentCount(), 1);
}

// Plain certificates have no room for the chain's links, so the first collection must hold at
// least chain certificates. The second may be null but, if given, must hold lists. RaisedMessage
// gives an empty string when nothing was raised.
TEST_F(ChainEngineTest, InitRefusesCollectionsOfTheWrongClass) {
    CCryptMemoryStore store;
    store.Open();
    CQRBChainEngine engine(config.get());
    CCryptCollection plainCerts(&CCryptCertificate::ClassInfo);
    CCryptCollection chainCerts(&CCryptChainCertificate::ClassInfo);
    CCryptCollection crls(&CCryptCrl::ClassInfo);
    const std::string wrong = W("Передана коллекция неверного класса");
    EXPECT_EQ(crypttest::RaisedMessage([&] { engine.Init(&store, &plainCerts, &crls); }), wrong);
    EXPECT_EQ(crypttest::RaisedMessage([&] { engine.Init(&store, &chainCerts, &chainCerts); }), wrong);
    EXPECT_EQ(crypttest::RaisedMessage([&] { engine.Init(&store, &chainCerts, &crls); }), "");
    EXPECT_EQ(crypttest::RaisedMessage([&] { engine.Init(&store, &chainCerts, nullptr); }), "");
}

// Uses the base engine and its own certificate class directly, without a configuration.
TEST_F(ChainEngineTest, WithoutListCollectionNoIssuedList) {
    CCryptMemoryStore store;
    store.Open();
    for (const char* name : {"root_a", "ca1", "signer_revoked"}) store.AddCertificate(LoadCert(name).get(), false);
    // The store does hold the list that revokes the signer; what is missing is a collection to
    // receive it.
    store.AddCrl(LoadCrl("ca1_current.crl").get(), false);
    CCryptCollection certs(&CCryptChainCertificate::ClassInfo);
    store.GetCertificates(&certs);
    CCryptChainEngine engine;
    engine.Init(&store, &certs, nullptr);
    engine.BuildAllParents(true);
    // Items follow the store order: root_a is 0, ca1 is 1 and signer_revoked is 2.
    auto* revoked = static_cast<CCryptChainCertificate*>(certs.Item(2));
    EXPECT_EQ(revoked->CandidateCount(), 1);
    EXPECT_EQ(static_cast<CCryptChainCertificate*>(certs.Item(1))->IssuedCrl, nullptr);
    // Issuers are found without lists, but the date stays 0. A zero here therefore means that no
    // revocation was found, not that one was ruled out: a caller who needs revocation must pass a
    // list collection to Init.
    EXPECT_EQ(revoked->RevocationDate, 0);
}

TEST_F(ChainEngineTest, PlaceholderNamesAndDetachForgetsTheState) {
    // No certificate is attached, so the names can only be the ones set by hand. The attached
    // signer below reports those of its certificate.
    CQRBCert placeholder;
    placeholder.SetNames(W("Отсутствующий издатель"), "CN=Missing");
    EXPECT_EQ(placeholder.GetDisplayName(), W("Отсутствующий издатель"));
    EXPECT_EQ(placeholder.GetSubjectDN(), "CN=Missing");

    Chain chain(config.get(), {"root_a", "ca1", "signer"});
    chain.engine.BuildAllParents(true);
    chain.engine.PropagateTrust();
    CQRBCert* signer = chain.Cert("signer");
    EXPECT_EQ(signer->GetDisplayName(), signer->SubjectName());
    EXPECT_EQ(signer->GetSubjectDN(), signer->SubjectDN());
    ASSERT_TRUE(signer->Linked);
    ASSERT_TRUE(signer->Visited);

    // Re-used for another certificate: no links of the old one survive.
    signer->Attach(chain.Cert("ca1")->Context());
    EXPECT_FALSE(signer->Visited);
    EXPECT_EQ(signer->CandidateCount(), 0);
    EXPECT_FALSE(signer->Linked);
    EXPECT_EQ(signer->TrustedParentCount(), 0);
    EXPECT_EQ(signer->BestParent, nullptr);
    EXPECT_EQ(signer->TrustAnchor, nullptr);
    // The lookup gives the real ca1, which comes before the re-used object in the collection.
    EXPECT_EQ(signer->GetDisplayName(), chain.Cert("ca1")->SubjectName());
}

}  // namespace
