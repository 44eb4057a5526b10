import { describe, expect, it } from "vitest";
import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { MemberProfileFields } from "./MemberProfileFields";
import { member } from "../../testing/fake-core";
import type { Profile } from "../../components/report/reportData";

describe("member profile fields", () => {
  it("edit blood type, Rh, chronic conditions and the emergency contact of the draft", () => {
    let latest: Profile | null = null;
    function Host() {
      const [draft, setDraft] = useState<Profile>(member({ id: "m1" }));
      latest = draft;
      return <MemberProfileFields member={draft} onChange={setDraft} />;
    }
    render(<Host />);
    expect((screen.getByLabelText("血型") as HTMLSelectElement).value).toBe("");
    fireEvent.change(screen.getByLabelText("血型"), { target: { value: "AB" } });
    fireEvent.change(screen.getByLabelText("Rh 血型"), { target: { value: "negative" } });
    fireEvent.change(screen.getByLabelText("慢性病"), { target: { value: "哮喘" } });
    fireEvent.change(screen.getByLabelText("紧急联系人"), { target: { value: "王芳" } });
    fireEvent.change(screen.getByLabelText("与本人关系"), { target: { value: "妻子" } });
    fireEvent.change(screen.getByLabelText("联系电话"), { target: { value: "138 0000 0000" } });
    expect(latest).toMatchObject({
      blood_type: "AB",
      rh_factor: "negative",
      chronic_conditions: "哮喘",
      emergency_contact_name: "王芳",
      emergency_contact_relationship: "妻子",
      emergency_contact_phone: "138 0000 0000",
    });
  });
});
